/*
 * Describes the command words of the frame format in one constant table and answers questions
 * about a command by looking it up there. Callers can walk the whole table or ask for a single
 * code. The two yes-or-no lookups go through the same search and differ in what they assume for a
 * code that is not listed. The table is constant, so the pointers handed out stay valid for the
 * whole run.
 */
#include "link/command.h"

#include <iterator>

namespace kvex {

namespace {

using C = Command;
using I = IndexWord;
using P = Payload;
using R = ReplyForm;

// The last column is false for the three measurement words and for HardwareInfo, whose replies
// carry data where the index would be. A new command needs a row here, since an unlisted code is
// treated as an ordinary reply that must repeat its index.
constexpr CommandLayout kCommands[] = {
    {C::Dummy, "dummy frame before a button's action", I::Zero, P::Zero, R::None, true},
    {C::WriteRam, "write a parameter set into RAM", I::ParameterSet, P::ParameterSet, R::None,
     true},
    {C::ReadRam, "read a parameter set from RAM", I::ParameterSet, P::ParameterSet, R::Ordinary,
     true},
    {C::WriteEeprom, "write a parameter set into EEPROM", I::ParameterSet, P::ParameterSet, R::None,
     true},
    {C::ReadEeprom, "read a parameter set from EEPROM", I::ParameterSet, P::ParameterSet,
     R::Ordinary, true},
    {C::LineCheck, "line check (echo)", I::Zero, P::GeneralSet, R::Ordinary, true},
    {C::Teach, "teach the present edge position", I::Zero, P::GeneralSet, R::Ordinary, true},
    {C::FirmwareText, "firmware identification", I::Zero, P::AsLeft, R::RawText, true},
    {C::RawMeasurement, "raw measurement", I::Zero, P::RunRule, R::Measurement, false},
    {C::VideoBlock, "video block of 64 samples", I::FirstSample, P::VideoSelector, R::RawBlock,
     true},
    {C::HardwareInfo, "hardware identification", I::Zero, P::AsLeft, R::Ordinary, false},
    {C::ResetMaxMin, "reset the held maximum and minimum", I::Zero, P::AsLeft, R::Ordinary, true},
    {C::LaserPower, "laser power on or off", I::OnOff, P::AsLeft, R::Ordinary, true},
    {C::MeasuredValues, "measured values in um", I::Zero, P::RunRule, R::Measurement, false},
    {C::RecorderValues, "recorder values", I::Zero, P::RecorderRule, R::Measurement, false},
    {C::WriteCalibration, "write a calibration set into flash", I::CalibrationSet,
     P::CalibrationSet, R::Ordinary, true},
    {C::ReadCalibration, "read a calibration set from flash", I::CalibrationSet, P::AsLeft,
     R::Ordinary, true},
    {C::WriteVirtualOffset, "write the virtual offset", I::OffsetPlace, P::VirtualOffset,
     R::Ordinary, true},
    {C::ReadVirtualOffset, "read the virtual offset", I::OffsetPlace, P::Zero, R::Ordinary, true},
    {C::EraseSlavePage, "erase a SLAVE flash page", I::PageAddress, P::Zero, R::Ordinary, true},
    {C::WriteSlaveFlash, "write words into the SLAVE's flash", I::WordAddress, P::FlashWords,
     R::Ordinary, true},
    {C::EraseMasterPage, "erase a MASTER flash page", I::PageAddress, P::Zero, R::Ordinary, true},
    {C::WriteMasterFlash, "write words into the MASTER's flash", I::WordAddress, P::FlashWords,
     R::Ordinary, true},
    {C::ChangeBaudRate, "change the sensor's baud rate", I::BaudRateIndex, P::Zero, R::Ordinary,
     true},
};

}  // namespace

const CommandLayout* CommandTable(int* count) {
    *count = static_cast<int>(std::size(kCommands));
    return kCommands;
}

const CommandLayout* FindCommand(uint16_t code) {
    for (const CommandLayout& c : kCommands)
        if (Code(c.command) == code) return &c;
    return nullptr;
}

// True for 8, 18 and 19. An unlisted code gives a null row and so false.
bool IsMeasurementReply(uint16_t code) {
    const CommandLayout* c = FindCommand(code);
    return c && c->reply == ReplyForm::Measurement;
}

// An unlisted code such as 13 gives true, the stricter answer. HardwareInfo (10) gives false
// although its reply form is Ordinary.
bool ReplyEchoesIndex(uint16_t code) {
    const CommandLayout* c = FindCommand(code);
    return !c || c->replyEchoesIndex;
}

}  // namespace kvex

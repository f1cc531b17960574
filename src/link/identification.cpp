// Hardware and firmware identification: decoding, sample spacings, CCD types, model
// lines and the display groups a master model brings along.
#include "link/identification.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/records.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_events.h"
#include "models/model_table.h"
#include "platform/platform_loop.h"
#include "platform/platform_serial.h"

namespace kvex {

namespace {

// Sets two limits at once: GetVERSIONInfo waits for this many bytes and keeps at most this many
// characters, and ReadFirmware takes a smaller byte count as a failure.
constexpr int kFirmwareTextLen = 72;

const char* const kNoInfoMaster = "MASTER: No info avialable!";
const char* const kNoInfoSlave = "SLAVE: No info avialable!";
const char* const kNoInfoSlaveType4 = "SLAVE: no info avialable!";
const char* const kHardwareError = "Error reading HARDWARE-info!";
const char* const kFirmwareError = "Error reading firmware-info!";

// A display group's effect on the records; the faces apply the rest.
void ApplyDisplayGroup(kvexmodels::DisplayGroup group, Identity* id) {
    using kvexmodels::DisplayGroup;
    // The Step groups write the shared YPRECISION directly, while Decimals2 just sets a flag in
    // the identity. Decimals2 and None leave YPRECISION at whatever it held before.
    switch (group) {
        case DisplayGroup::Step01Decimals3:
            id->toleranceStep = 0.1;
            YPRECISION = 3;
            break;
        case DisplayGroup::Step01Decimals2:
            id->toleranceStep = 0.1;
            YPRECISION = 2;
            break;
        case DisplayGroup::Step02Decimals2:
            id->toleranceStep = 0.2;
            YPRECISION = 2;
            break;
        case DisplayGroup::Decimals2:
            id->twoDecimals = true;
            break;
        case DisplayGroup::None:
            break;
    }
}

// Null covers both an unknown code and a code that belongs to the other CCD type, so a type 4
// model is not named on a type 1 line.
const kvexmodels::Model* ModelOfType(uint16_t code, int ccdType) {
    const kvexmodels::Model* m = kvexmodels::FindModel(code);
    return (m && m->ccdType == ccdType) ? m : nullptr;
}

}  // namespace

std::string SensorModelName(uint16_t code, int16_t ccdType) {
    if (ccdType != 1 && ccdType != 4) return {};  // a line the station does not know
    const kvexmodels::Model* m = ModelOfType(code, ccdType);
    return m ? m->name : std::string();
}

// Works on the reply alone and touches no shared record, which lets IdentifyHardware check the
// command word before it overwrites the station's values.
HardwareReply DecodeHardwareReply(const Reply& reply) {
    // An ordinary reply: the CCD type in the index word, the rest in data words 0 to 8.
    const auto& w = reply.words;
    HardwareReply r;
    r.command = reply.command;
    r.ccdtype = static_cast<int16_t>(reply.index);
    r.pcbtype = w[0];
    r.ccdmaxpixel = w[1];
    r.ccdvirtpixel = w[2];
    r.ccdpixB = w[3];
    r.ccdpixE = w[4];
    r.softversion = w[5];
    r.hwtypeA = w[6];
    r.hwtypeB = w[7];
    r.adcmax = static_cast<int16_t>(w[8]);
    return r;
}

// The listed counts are all multiples of 128, so the division is exact: 1024 gives 8, and point
// 128 of the axis falls on pixel 1024. An unlisted count such as 1000 gives 0.
int RealPixelSpacing(int count) {
    static const int known[] = {256, 512, 768, 1024, 1280, 1536, 2048};
    return std::find(std::begin(known), std::end(known), count) != std::end(known) ? count / 128
                                                                                   : 0;
}

// Accepts 2560, 4096 and 8192 besides the real counts; 8192 gives a spacing of 64.
int VirtualPixelSpacing(int count) {
    static const int known[] = {256, 512, 768, 1024, 1280, 1536, 2048, 2560, 4096, 8192};
    return std::find(std::begin(known), std::end(known), count) != std::end(known) ? count / 128
                                                                                   : 0;
}

// Whatever else is reported, be it 0, 2048 or a negative number, gives 256.
uint16_t VideoFullScale(int reported) { return reported == 1024 ? 1024 : 256; }

namespace {
// Meaningful once `identified` is true. Both are set at the end of a successful identification, so
// a failed attempt keeps the previous identity.
Identity lastIdentity;
bool identified = false;
}  // namespace

// The pointer leads to the one stored record, which the next successful identification overwrites
// in place; copy it to compare old with new.
const Identity* LastDeviceIdentity() { return identified ? &lastIdentity : nullptr; }

// Sends the request, waits, and rejects silence or a wrong reply before any sensor value is
// stored. Past the command check nothing fails: odd pixel counts and unknown CCD types get
// defaults.
Outcome IdentifyHardware(int port) {
    parameter.command = Code(Command::HardwareInfo);
    parameter.index = 0;
    const Frame request = EncodeFrame(Command::HardwareInfo, 0, pp);
    FlushBoth(port);
    // Both flags are cleared before the request goes out, so what they show afterwards belongs to
    // this exchange.
    timeout_flag = 0;
    rx_flag = ReplyKind::None;
    // Taken before sending, so a frame dropped during the wait shows up as a changed count.
    const int straysBefore = StrayFrames();
    SendRequest(port, request);

    ReplyWait wait;
    wait.awaited = Awaited::AnyReply;
    wait.since = Timer();
    wait.timeoutText = "Timeout-RS-232...";
    wait.flagTimeout = true;
    const ReplyKind kind = AwaitReply(wait);
    if (kind == ReplyKind::None) {
        // A reply to another request came instead (the receive path dropped it): the line
        // is alive, so it is a wrong reply, not silence.
        const bool heardOther = StrayFrames() != straysBefore;
        return {heardOther ? OutcomeKind::WrongReply : OutcomeKind::TimedOut, kHardwareError};
    }
    if (kind != ReplyKind::Ordinary) return {OutcomeKind::WrongReply, kHardwareError};

    // Decode first, keep only a reply that really is the identification.
    HardwareReply r = DecodeHardwareReply(LastReply());
    if (r.command != Code(Command::HardwareInfo)) return {OutcomeKind::WrongReply, kHardwareError};

    ccdtype = r.ccdtype;
    pcbtype = r.pcbtype;
    ccdmaxpixel = r.ccdmaxpixel;
    ccdvirtpixel = r.ccdvirtpixel;
    ccdpixB = r.ccdpixB;
    ccdpixE = r.ccdpixE;
    softversion = r.softversion;
    hwtypeA = r.hwtypeA;
    hwtypeB = r.hwtypeB;
    adcmax = r.adcmax;
    // Built from the reported count, ahead of the fall-back: a reported 3000 reads "3000-subpixel"
    // although ccdvirtpixel becomes 2048 further down.
    const std::string resolution = std::to_string(ccdvirtpixel) + "-subpixel";

    Identity id;
    // The video graphs span the reported line, before any fall-back below.
    id.videoPixels = ccdvirtpixel;
    auto InfoLine = [&id](int line, const std::string& text) { id.infoLines[line] = text; };
    auto RelabelCcdMode = [&id](const char* low, const char* high) {
        id.ccdModeLow = low;
        id.ccdModeHigh = high;
    };

    id.ccdType = ccdtype;
    id.pcbType = pcbtype;
    id.masterModel = hwtypeA;
    id.slaveModel = hwtypeB;
    id.firmware = softversion;
    // The identification does not fetch this text; it is the one remembered from an earlier
    // GetVERSIONInfo, and empty if none has brought any.
    id.firmwareText = FirmwareText();

    int realSpacing = RealPixelSpacing(ccdmaxpixel);
    // Spacing and count are replaced together so that they still agree: 1024 / 128 = 8, and for
    // the virtual line below 2048 / 128 = 16. Later readers of these globals see the fall-back,
    // not the reported count.
    if (realSpacing == 0) {
        realSpacing = 8;
        ccdmaxpixel = 1024;
    }
    int virtSpacing = VirtualPixelSpacing(ccdvirtpixel);
    if (virtSpacing == 0) {
        virtSpacing = 16;
        ccdvirtpixel = 2048;
    }
    // With spacings 8 and 16, point 10 lies at real pixel 80 and virtual pixel 160.
    for (int i = 0; i < MAXPOINT; ++i) {
        xArray[i] = static_cast<double>(i) * realSpacing;
        xArray8[i] = static_cast<double>(i) * virtSpacing;
    }

    if (ccdtype == 1 || ccdtype == 4) {
        InfoLine(0, "CCD-LINE-SENSOR");
        if (ccdtype == 1) {
            InfoLine(1, resolution);
            RelabelCcdMode("LOW GAIN", "HIGH GAIN");
            // The display group comes from the master of a type 1 line alone; the slave's group
            // and type 4 models have no effect on tolerance step or decimals.
            if (const kvexmodels::Model* m = ModelOfType(hwtypeA, 1)) {
                InfoLine(2, std::string("MASTER: ") + m->name);
                ApplyDisplayGroup(m->group, &id);
            } else {
                InfoLine(2, kNoInfoMaster);
            }
            const kvexmodels::Model* s = ModelOfType(hwtypeB, 1);
            InfoLine(3, s ? std::string("SLAVE: ") + s->name : std::string(kNoInfoSlave));
        } else {
            InfoLine(1, "2048-subpixel");
            RelabelCcdMode("ADC-CONV", "DIG-COMP");
            const kvexmodels::Model* m = ModelOfType(hwtypeA, 4);
            InfoLine(2, m ? std::string("MASTER: ") + m->name : std::string(kNoInfoMaster));
            const kvexmodels::Model* s = ModelOfType(hwtypeB, 4);
            InfoLine(3, s ? std::string("SLAVE: ") + s->name : std::string(kNoInfoSlaveType4));
        }
        ADCMAX = VideoFullScale(adcmax);
        // Uses the count after the fall-back, unlike id.videoPixels: for a reported 3000 this is
        // 2048 while videoPixels stays 3000.
        YAXISMAX = ccdvirtpixel;
    } else {
        // An unknown CCD type is no failure: fixed ranges apply, the CCD-mode labels stay null,
        // and the identity is still stored and reported.
        const std::string blanks(31, ' ');
        InfoLine(0, "CCD-SENSOR: No Info Avialable!");
        InfoLine(1, blanks);
        InfoLine(2, blanks);
        InfoLine(3, blanks);
        ADCMAX = 256;
        YAXISMAX = 4096;
    }
    id.virtualPixels = ccdvirtpixel;
    // Stored before the report, so an observer that calls LastDeviceIdentity from DeviceIdentified
    // gets the new record.
    lastIdentity = id;
    identified = true;
    Events().DeviceIdentified(id);
    return {};
}

int GetHARDWAREInfo(int port) { return IdentifyHardware(port).ok() ? 1 : 0; }

namespace {
// The string is built on the first call, so it can be used whatever the order of static
// initialisation.
std::string& firmwareText() {
    static std::string text;
    return text;
}
}  // namespace

const std::string& FirmwareText() { return firmwareText(); }

Outcome ReadFirmware(int port) {
    const int got = GetVERSIONInfo(port);
    // The byte count decides, not the text length: 72 bytes with an early zero succeed with a
    // short text, 40 bytes are a wrong reply.
    if (got >= kFirmwareTextLen) return {OutcomeKind::Ok, szStatus};
    return {got > 0 ? OutcomeKind::WrongReply : OutcomeKind::TimedOut, kFirmwareError};
}

int GetVERSIONInfo(int port) {
    // The text is read straight from the port; the callback must not take it.
    InstallComCallback(port, 0, 0, 0, nullptr, nullptr);
    FlushBoth(port);

    parameter.command = Code(Command::FirmwareText);
    parameter.index = 0;
    SendRequest(port, EncodeFrame(Command::FirmwareText, 0, pp));

    SetStatus("Waiting for firmware info ...");
    Events().StatusText(StatusScope::ActiveAndPopup, szStatus);

    BlockWait wait;
    wait.blockBytes = kFirmwareTextLen;
    wait.port = port;
    wait.since = Timer();
    const int waiting = AwaitBlock(wait);

    // A partial block is read too, so its text still reaches szStatus; kBufSize caps the read.
    const int toRead = std::min(waiting, kBufSize);
    int got = toRead > 0 ? ComRd(port, szReadBuf, toRead) : 0;
    // A negative count must become 0 here, since the cast to size_t below would turn it into a
    // huge limit.
    if (got < 0) got = 0;

    size_t len = 0;
    while (len < static_cast<size_t>(std::min(got, kFirmwareTextLen)) && szReadBuf[len] != 0) ++len;
    // Replaces the waiting message even when nothing came. The remembered text below changes only
    // for a non-empty one, which may be partial.
    SetStatus(std::string(reinterpret_cast<const char*>(szReadBuf), len));
    if (len > 0) firmwareText() = szStatus;

    // Ends the direct reading begun above. No path returns earlier, so the callback is put back
    // after a failed read as well.
    InstallRxCallback();
    FlushBoth(port);
    rx_flag = ReplyKind::None;
    return got;
}

}  // namespace kvex

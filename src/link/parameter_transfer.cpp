// Parameter sets between the records and the sensor pair; send, get, teach and reset.
#include "link/parameter_transfer.h"

#include <cstring>
#include <string>

#include "core/records.h"
#include "files/parameter_file.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "platform/platform_loop.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

// The thirteen 16-bit fields of a sensor set in payload order.
uint16_t* SensorWords(ParaSensor& s, int i) {
    // CopyVarsToPP and CopyPPtoVars both walk this table, so its order is the payload layout in
    // both directions: i = 3 is TeachValue and travels in pp[3]. i must be 0 to 12.
    uint16_t* fields[13] = {&s.Power,
                            &s.PowerMode,
                            &s.VideoThreshold,
                            &s.TeachValue,
                            &s.EvalBegin,
                            &s.EvalEnd,
                            &s.EdgeDetectionMode,
                            &s.CCDOPMode,
                            &s.RS232Mode,
                            &s.RS232Baudrate,
                            &s.Para10,
                            &s.Para11,
                            &s.Para12};
    return fields[i];
}

// The general set's nine 16-bit fields, i from 0 to 8. The three 32-bit values behind them take
// words 9 to 14, two each, so pp[15] is outside the set.
uint16_t* GeneralWords(ParaGeneral& g, int i) {
    uint16_t* fields[9] = {&g.EvalMode,      &g.TriggerMode,     &g.AnalogOutMode,
                           &g.HardwareMode,  &g.Average,         &g.Polarity,
                           &g.AnalogOutZoom, &g.MeasurementMode, &g.OperationMode};
    return fields[i];
}

bool SentRequest(int port, const Frame& request) { return SendRequest(port, request) == kFrameLen; }

}  // namespace

void CopyVarsToPP(int set) {
    if (set == 0) {
        ParaGeneral& g = parameter.PARA0;
        for (int i = 0; i < 9; ++i) pp[i] = *GeneralWords(g, i);
        PutHigh32(pp, 9, g.umUpperTolerance);
        PutHigh32(pp, 11, g.umLowerTolerance);
        PutHigh32(pp, 13, g.umSetpoint);
    } else if (set == 1 || set == 2) {
        ParaSensor& s = set == 1 ? parameter.PARA1 : parameter.PARA2;
        for (int i = 0; i < 13; ++i) pp[i] = *SensorWords(s, i);
        // Two words, high word first: 0x00012345 goes as 0x0001 in pp[13] and 0x2345 in pp[14].
        // Measurement replies use the opposite order.
        PutHigh32(pp, 13, s.umTeachValue);
    }
}

// Call it only after a reply for this very set has come: requests and replies share pp, and the
// words go straight into the record.
void CopyPPtoVars(int set) {
    if (set == 0) {
        ParaGeneral& g = parameter.PARA0;
        for (int i = 0; i < 9; ++i) *GeneralWords(g, i) = pp[i];
        g.umUpperTolerance = GetHigh32(pp, 9);
        g.umLowerTolerance = GetHigh32(pp, 11);
        g.umSetpoint = GetHigh32(pp, 13);
    } else if (set == 1 || set == 2) {
        ParaSensor& s = set == 1 ? parameter.PARA1 : parameter.PARA2;
        for (int i = 0; i < 13; ++i) *SensorWords(s, i) = pp[i];
        s.umTeachValue = GetHigh32(pp, 13);
    }
}

namespace {

// Sends the read request of one set (the present values as payload) and waits for the
// reply; true when pp holds the set. Only a reported read sets the time-out texts.
bool RequestSet(Command which, int set, bool report) {
    const uint16_t command = Code(which);
    parameter.command = command;
    CopyVarsToPP(set);  // the present values travel with the request
    FlushBoth(rs232port);
    const Frame request = EncodeFrame(command, static_cast<uint16_t>(set), pp);
    // Cleared before the request leaves, so that a reply kind left by an earlier exchange cannot
    // pass for this answer.
    rx_flag = ReplyKind::None;
    if (SentRequest(rs232port, request) && report) {
        StatusAbout(StatusScope::ParameterRead, "Waiting for parameter-frame ...");
    }
    ReplyWait wait;
    wait.since = Timer();
    if (report) {
        wait.timeoutText = "Timeout-RS-232...";
        wait.flagTimeout = true;
    }
    return AwaitReply(wait) != ReplyKind::None;
}

}  // namespace

// The record takes the set only when the reply came. A target other than 1 or 2 skips the exchange
// and keeps the default outcome, Ok with no text; GetParametersFromFile uses this to have its sets
// shown.
Outcome ReadParameterSet(int target, int set) {
    Outcome outcome;
    if (target == 1 || target == 2) {
        if (RequestSet(target == 1 ? Command::ReadRam : Command::ReadEeprom, set, true)) {
            CopyPPtoVars(set);
            SetStatus("Parameter-frame received! - Line Ok!");
        } else {
            // RequestSet gives the same false for silence and for a lost port; PortLost tells them
            // apart.
            outcome.kind = PortLost() ? OutcomeKind::PortLost : OutcomeKind::TimedOut;
        }
        outcome.text = szStatus;
        ShowStatusActive();
    }
    // Reported after a failed read and for target 3 too, then with the values the record already
    // had.
    Events().ParameterSetRead(set, {parameter.PARA0, parameter.PARA1, parameter.PARA2});
    return outcome;
}

void PushGET(int target, int set) { ReadParameterSet(target, set); }

// CopyPPtoVars writes only into the shared record, so the record is lent to the read and put back
// at the end. The loop stops at the first failure: if set 1 times out, held has set 0 from the
// sensor and sets 1 and 2 from the record.
bool ReadTargetSets(int target, ParameterRecord* held) {
    const ParameterRecord keep = parameter;
    bool all = true;
    for (int set = 0; set < 3 && all; ++set) {
        all = RequestSet(target == 2 ? Command::ReadEeprom : Command::ReadRam, set, false);
        if (all) CopyPPtoVars(set);
    }
    *held = parameter;
    // Must follow the copy into held, which would otherwise get the old values. It also takes back
    // the command that RequestSet wrote.
    parameter = keep;
    // A running loop lost its reply to these reads; give it its turn back.
    if (stop_flag == 0) rx_flag = ReplyKind::RawMeasurement;
    return all;
}

void SendParametersToFile(const std::string& path, bool exists, const SendApproval& approve) {
    ParameterRecord held = parameter;
    // The file is read only when it exists and there is someone to ask. It goes into a copy, so
    // the record about to be saved stays as it is.
    if (exists && approve && ReadParaFromFile(held, path) > 0 && !approve(held, true)) {
        StatusAbout(StatusScope::ParameterFile, "Parameter not saved to file!");
        return;
    }
    const bool saved = SendParaToFile(parameter, path) > 0;
    StatusAbout(StatusScope::ParameterFile,
                saved ? "Parameter saved to file!" : "Parameter saving to file failed!");
}

void SendParameters(const SendApproval& approve) {
    StatusActive("Transmit...");
    // A file is not the sensor: it goes through SendParametersToFile.
    if (target == 3) return;
    // An empty approve tests false, and the write then starts without reading the sensor first.
    if (approve) {
        ParameterRecord held;
        const bool read = ReadTargetSets(target, &held);
        if (!approve(held, read)) {
            StatusActive("Parameter not sent!");
            return;
        }
    }
    const uint16_t command = Code(target == 2 ? Command::WriteEeprom : Command::WriteRam);
    parameter.sync = 0x0055;
    parameter.command = command;
    static const char* const kSentText[3] = {"Sending Para-Frame 0 ...", "Sending Para-Frame 1 ...",
                                             "Line Ok!"};
    // One frame per set, with the set's number as index; pp is refilled each time because it holds
    // one set at a time. No reply is awaited here, so the Delay is what spaces the frames.
    for (int set = 0; set < 3; ++set) {
        parameter.index = static_cast<uint16_t>(set);
        CopyVarsToPP(set);
        FlushBoth(rs232port);
        rx_flag = ReplyKind::None;
        const Frame frame = EncodeFrame(command, static_cast<uint16_t>(set), pp);
        bool sent = SendFrame(rs232port, frame) == kFrameLen;
        ProcessSystemEvents();
        if (sent) {
            SetStatus(kSentText[set]);
            ShowStatusBothFaces();
        }
        Delay(0.1);
    }
    Events().ParameterSetsSent();
}

void GetParametersFromFile(const std::string& path) {
    // A refused file names its key and reason; the record keeps its values.
    const bool read = ReadParaFromFile(parameter, path) > 0;
    // Copied before StatusAbout sets a new text, since szStatus is the shared status buffer.
    const std::string why = szStatus;
    StatusAbout(StatusScope::ParameterFile, read ? "Parameter read from file!" : why);
    // The sets are shown as after a read from the sensor; nothing is sent.
    for (int set = 0; set < 3; ++set) {
        PushGET(3, set);
        Delay(0.1);
    }
}

// Unlike ReadTargetSets, this goes on after a set that did not arrive: PushGET drops the outcome,
// that set keeps its values in the record, and the next one is asked for.
void GetParameters() {
    if (target != 3) parameter.command = Code(target == 2 ? Command::ReadEeprom : Command::ReadRam);
    for (int set = 0; set < 3; ++set) {
        PushGET(target, set);
        Delay(0.1);
    }
}

// The record's general set travels as payload. Once the sensor has answered, the three sets are
// read back from RAM so that the record follows what it holds after teaching.
Outcome TeachSetpoint() {
    parameter.command = Code(Command::Teach);
    FlushBoth(rs232port);
    CopyVarsToPP(0);
    SentRequest(rs232port, EncodeFrame(Command::Teach, 0, pp));
    StatusActive("Teaching new setpoint value ...");
    Delay(0.25);
    rx_flag = ReplyKind::None;

    if (!WaitForReply(ReplyKind::Ordinary)) {
        SetStatus("Timeout RS232-Line!");
        ShowStatusBothFaces();
        stop_flag = 1;
        return {OutcomeKind::TimedOut, "Timeout-RS-232..."};
    }
    for (int set = 0; set < 3; ++set) {
        PushGET(1, set);
        Delay(0.1);
    }
    return {OutcomeKind::Ok, "New setpoint value teached!"};
}

// Resetting the held values and switching the laser share their steps; they take over a running
// loop's reply and hand the loop its turn back.
static Outcome SingleShot(uint16_t command, uint16_t index, const char* waitText,
                          const char* okText) {
    parameter.command = command;
    parameter.index = index;
    FlushBoth(rs232port);
    timeout_flag = 0;
    rx_flag = ReplyKind::None;
    SentRequest(rs232port, EncodeFrame(command, index, pp));
    StatusActive(waitText);
    Outcome outcome;
    if (WaitForReply(ReplyKind::Ordinary)) {
        SetStatus(okText);
    } else {
        SetStatus("Timeout-RS-232...");
        timeout_flag = 1;
        outcome.kind = OutcomeKind::TimedOut;
    }
    outcome.text = szStatus;
    ShowStatusActive();
    // With stop_flag at 0 a loop may be waiting for its turn. Once it is set, rx_flag stays as the
    // wait left it.
    if (stop_flag == 0) {
        rx_flag = ReplyKind::RawMeasurement;
        graph_flag = 0;  // the loop must not show this reply as its measurement
    }
    return outcome;
}

Outcome ResetMaxMin() {
    return SingleShot(Code(Command::ResetMaxMin), 0, "Reset Max/Min values...",
                      "Reset Max/Min OK!");
}

// Any non-zero value goes as index 1, so 5 switches on just as 1 does. The outcome is dropped;
// success or time-out shows in the status line and timeout_flag.
void PowerOnOff(int on) {
    SingleShot(Code(Command::LaserPower), on ? 1 : 0, "Switch laser power ON/OFF...",
               "Power ON/OFF OK!");
}

}  // namespace kvex

#include "link/run_loop.h"

#include "core/records.h"
#include "link/frame.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "link/reconnect.h"
#include "platform/platform_loop.h"

namespace kvex {

namespace {

bool IsMeasurement(int command) {
    return command == Code(Command::RawMeasurement) || command == Code(Command::MeasuredValues);
}

bool IsMeasurement(ReplyKind kind) {
    return kind == ReplyKind::RawMeasurement || kind == ReplyKind::MeasuredValues;
}

// The kind of reply that answers `command`.
ReplyKind AnswerTo(int command) { return ReplyKindOf(static_cast<uint16_t>(command)); }

void SendFaceRequest(RunLoopFace& face, int command) {
    uint16_t words[16] = {};
    face.Payload(command, words);
    SendRequest(rs232port, EncodeFrame(static_cast<uint16_t>(command), 0, words));
}

// The reply to a slipped-in request may still be on its way at STOP: it belongs to the
// face, and left on the line it would only be thrown away by the next transaction.
void AwaitPendingReply(RunLoopFace& face, int command, double sent) {
    while (graph_flag == 0 && Timer() - sent <= TIMEOUT) ProcessEventsUntil(sent + TIMEOUT, false);
    if (graph_flag == 1 && rx_flag == AnswerTo(command)) {
        const Sample sample = CopyPPtoRAWVars(command);
        face.SampleTaken(sample);
        NoteSampleTaken(sample);
    }
}

RunEnd RunUntilEnd(RunLoopFace& face) {
    stop_flag = graph_flag = 0;
    rx_flag = ReplyKind::None;
    double sent = Timer();
    int code = Code(Command::RawMeasurement);
    PushGETRAW(code);  // on a time-out it has set stop_flag and the status text

    int strays = StrayFrames();
    int tornRepeats = 0;
    RunEnd end = RunEnd::Stopped;
    for (;;) {
        Sample taken;
        if (graph_flag == 1) {
            // The receive path lets only the reply to the current request through; a
            // recorder reply is unpacked with its own layout.
            if (IsMeasurement(rx_flag) || rx_flag == AnswerTo(code)) taken = CopyPPtoRAWVars(code);
            graph_flag = 0;
            FlushBoth(rs232port);
        }
        // A frame that answered none of our requests is not shown, but the loop does not
        // sit out the silence limit for it: the same request goes again at once (the
        // other code would leave the loop one reply behind for good).
        // A torn reply is asked for again too; only the first repeat since the last
        // good reply restarts the silence limit, so a line that keeps tearing its replies
        // still ends the loop.
        const bool torn = DropTornFrame(rs232port);
        const bool stray = StrayFrames() != strays;
        strays = StrayFrames();
        if (rx_flag != ReplyKind::None || stray) {
            FlushBoth(rs232port);
            const bool fresh = rx_flag != ReplyKind::None;
            if (fresh) {
                code = face.NextRequest(NextMeasurementCode(code));
                tornRepeats = 0;
            }
            if (torn) ++tornRepeats;
            rx_flag = ReplyKind::None;
            if (tornRepeats <= 1) sent = Timer();
            SendFaceRequest(face, code);
            if (fresh) face.RequestSent(code);
        }
        // The taken values are shown and reported while the next reply is on its way: the
        // screen shows them at the coming event pass either way, and the line need not
        // wait for it.
        if (taken.command != 0) {
            face.SampleTaken(taken);
            NoteSampleTaken(taken);
        }
        if (Timer() - sent > 2 * TIMEOUT) {
            CountTimeout();
            Events().MeasurementTimedOut();
            end = RunEnd::Silence;
            break;
        }
        // What is already set is seen after a pass without sleep; otherwise the pass may
        // sleep until something happens, or until the silence limit.
        const bool due = stop_flag != 0 || graph_flag != 0 || rx_flag != ReplyKind::None;
        ProcessEventsUntil(due ? Timer() : sent + 2 * TIMEOUT, true);
        if (stop_flag != 0) break;
    }

    if (end == RunEnd::Stopped && !IsMeasurement(code) && rx_flag == ReplyKind::None)
        AwaitPendingReply(face, code, sent);
    rx_flag = ReplyKind::None;
    graph_flag = 0;
    FlushBoth(rs232port);
    return end;
}

}  // namespace

RunEnd RunMeasurementLoop(RunLoopFace& face) {
    for (;;) {
        const RunEnd end = RunUntilEnd(face);
        // The silence limit spans two reply waits: the line counts as lost.
        const LineTrouble trouble = CurrentLineTrouble(end == RunEnd::Silence);
        switch (HandleLineTrouble(trouble, kTimeoutsBeforeReconnect)) {
            case AfterTrouble::Reconnected:
                face.Reconnected();
                continue;
            case AfterTrouble::Cancelled:
                return RunEnd::Stopped;  // STOP has done the rest
            case AfterTrouble::AskAgain:
            case AfterTrouble::End:
                break;
        }
        if (end == RunEnd::Silence) face.Silent();
        return end;
    }
}

void RunVideoLoop(void (*show)()) {
    stop_flag = 0;
    timeout_flag = 0;
    int code = Code(Command::MeasuredValues);  // the first request is 8
    int timeoutsInARow = 0;
    bool requested = false;  // the cycle's measurement request has gone already
    // A request whose write lost the port goes to the lost port's handling, as one sent
    // at the cycle's start does. It is not awaited: no reply can come, and the operator
    // is to read about the tries at once, not about the loss for a reply's time-out.
    while (stop_flag == 0 || (requested && PortLost())) {
        if (!requested) {
            code = NextMeasurementCode(code);
            StartVideoCycle(code);
        }
        requested = false;
        const long timeoutsBefore = SessionTimeouts();
        if (!PortLost() && FinishVideoCycle(code)) {
            timeoutsInARow = 0;
            // The next cycle's request goes before this one is drawn: the drawing is done
            // while the reply is on its way instead of between two exchanges. A STOP that
            // came with the last block sends nothing more.
            if (stop_flag == 0) {
                code = NextMeasurementCode(code);
                StartVideoCycle(code);
                requested = true;
            }
            show();
            continue;
        }
        // stop_flag set by anything but the sample wait's own time-out is STOP's (a lost
        // port aside): it ends VIDEO whatever the line did meanwhile.
        if (stop_flag != 0 && !StopFlagFromSampleTimeout() && !PortLost()) break;
        const bool timedOut = SessionTimeouts() != timeoutsBefore;
        timeoutsInARow = timedOut ? timeoutsInARow + 1 : 0;
        const AfterTrouble next = HandleLineTrouble(CurrentLineTrouble(timedOut), timeoutsInARow);
        if (next == AfterTrouble::End || next == AfterTrouble::Cancelled) {
            stop_flag = 1;
            break;
        }
        stop_flag = 0;  // the measurement wait set it on its time-out
        InstallRxCallback();
    }

    InstallRxCallback();
    FlushBoth(rs232port);
}

}  // namespace kvex

// Measurement requests and replies, and the 64-sample video blocks.
#pragma once

#include <cstdint>

#include "core/link_values.h"
#include "link/command.h"
#include "link/outcome.h"

namespace kvex {

// RUN loops alternate the two measurement requests.
inline int NextMeasurementCode(int command) {
    return command == Code(Command::RawMeasurement) ? Code(Command::MeasuredValues)
                                                    : Code(Command::RawMeasurement);
}

// Sends a measurement request (8 or 18) with the payload as left in pp and waits for a
// measurement reply of kind 8 or 18. Returns that kind, or 0 on time-out (then
// stop_flag is 1 so that the calling loop ends).
int PushGETRAW(int command);

// Whether the last PushGETRAW set stop_flag for its time-out alone: false when STOP (or a
// lost port) had set it while the reply was awaited, so that a loop can tell the
// operator's STOP from the time-out's.
bool StopFlagFromSampleTimeout();

// One measured sample: PushGETRAW, then the reply taken as the sample answering
// `command` (into *taken when given). Returns the reply's kind, or 0 on time-out.
int ReadSample(int command, Sample* taken = nullptr);

// The sample a reply to `command` (8, 18 or 19) with payload `words` makes: the words by
// that reply's layout, the rest as in `before`. Any other command gives `before` with
// command 0.
Sample DecodeSample(int command, const uint16_t words[16], const Sample& before);
// The measured values as the records hold them (command and time left 0).
Sample SampleOfRecords();

// Decodes the reply to `command` in pp into a sample and writes its values into the
// records (the only writer of the measured values). Any other command changes nothing
// and gives a sample with command 0.
Sample CopyPPtoRAWVars(int command);

// The reply to `command` (8, 18 or 19) in pp taken as one sample of the station:
// CopyPPtoRAWVars, then NoteSampleTaken. Single reads, VIDEO, the recorders and a tool
// take their samples here; the RUN loop decodes and notes in two steps around its next
// request.
Sample TakeSampleReply(int command);
// A sample taken, counted once for the link's figures and reported once to whoever
// observes the link (SampleReceived). A reply that arrived but was not taken (the answer
// to the last request of a stopped loop) is no sample.
void NoteSampleTaken(const Sample& sample);

// The recorder-values exchange (command 19 with `words` as payload), for every recorder
// and tool: the request goes, then the wait counted from it for the reply of kind 19,
// which is taken as a sample (TakeSampleReply, into *sample when given). The outcome:
// Ok; WrongReply when bytes came but no reply to it (the line is alive); TimedOut on
// silence, reported to the link's observers (MeasurementTimedOut). Both queues are
// flushed afterwards. In two halves for a caller with work to do while the reply is on
// its way.
Outcome RequestRecorderValues(const uint16_t words[16], Sample* sample = nullptr);
void SendRecorderRequest(const uint16_t words[16]);
Outcome AwaitRecorderValues(Sample* sample = nullptr);

// The raw measurement (command 8 with `words`) for its housing potentiometer and teach
// positions: taken into the records but not reported as a sample. A time-out is
// reported (MeasurementTimedOut); the outcome's text is the status text set.
Outcome RefreshRawValues(const uint16_t words[16]);

// Requests one block of 64 video samples (first sample 0 or 64; selector 0 master,
// 1 slave) and stores it into adcbufA/adcbufB. Returns 1 when exactly 128 bytes came.
// The receive callback must be removed by the caller for the whole video cycle.
int ReadData64(int firstSample, int selector);

// The transfer of one video cycle: a measurement request (8 or 18) taken into the
// measured values, then both sensors' two blocks read with the receive callback
// removed, since the blocks carry no frame header. Returns 1 when all came; 0
// otherwise, with the callback possibly still removed: the loop installs it again
// when it ends.
int ReadVideoCycle(int command);
// The same for a caller that decides by the outcome: Ok when all came; Cancelled when the
// operator's STOP cut a block short; PortLost when the port went away; TimedOut
// otherwise; each with the status text the cycle left.
Outcome ReadVideo(int command);
// ReadVideoCycle in two halves, for a loop with work to do (the last cycle's drawing)
// while the measurement reply is on its way: the first sends the request, the second
// does the rest.
void StartVideoCycle(int command);
int FinishVideoCycle(int command);

}  // namespace kvex

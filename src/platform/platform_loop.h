// Platform services, event loop and clock.
#pragma once

namespace kvex {

class LoopServices {
public:
    virtual ~LoopServices() = default;

    // event loop and time
    virtual int RunUserInterface() = 0;
    virtual int QuitUserInterface(int code) = 0;
    // One pass: dispatches what is pending and, when nothing is, sleeps until something
    // comes or a short wake-up ticks, so that a caller polling the clock notices its time.
    virtual int ProcessSystemEvents() = 0;
    // The same pass for a caller that knows when it must look next: with nothing pending
    // it sleeps up to `seconds` (none when 0 or less); any event still ends the sleep at
    // once. A provider without a longer sleep makes an ordinary pass.
    virtual int ProcessSystemEventsFor(double seconds) {
        (void)seconds;
        return ProcessSystemEvents();
    }
    virtual double Timer() = 0;
    virtual void Delay(double seconds) = 0;
};

int RunUserInterface();
int QuitUserInterface(int code);
int ProcessSystemEvents();
int ProcessSystemEventsFor(double seconds);
double Timer();
void Delay(double seconds);

}  // namespace kvex

// Platform services, event loop and clock.
#pragma once

namespace kvex {

class LoopServices {
public:
    virtual ~LoopServices() = default;

    // event loop and time
    virtual int RunUserInterface() = 0;
    virtual int QuitUserInterface(int code) = 0;
    virtual int ProcessSystemEvents() = 0;
    virtual double Timer() = 0;
    virtual void Delay(double seconds) = 0;
};

int RunUserInterface();
int QuitUserInterface(int code);
int ProcessSystemEvents();
double Timer();
void Delay(double seconds);

}  // namespace kvex

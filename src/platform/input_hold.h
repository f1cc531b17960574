// Operator input reaches the station one press at a time. While a press or key
// callback runs (and perhaps waits on the event loop), further input is held, in the
// order it came, and let go once that callback is over: so the press's own release
// still finds its control pressed, and nothing that came meanwhile is lost or
// overtakes it. Both providers deliver their input through one of these; each says
// what holding an input and letting it go mean for it.
#pragma once

#include <utility>
#include <vector>

namespace kvex {

template <typename Held>
class InputHold {
public:
    // True while an input callback runs: new input must be held.
    bool holding() const { return depth_ > 0; }
    void hold(Held input) { held_.push_back(std::move(input)); }

    // Runs the input callback `deliver`; when the outermost one ends, passes every held
    // input, oldest first, to `letGo`.
    template <typename Deliver, typename LetGo>
    int deliver(Deliver&& deliver, LetGo&& letGo) {
        ++depth_;
        const int result = deliver();
        if (--depth_ == 0 && !held_.empty()) {
            std::vector<Held> held = std::move(held_);
            held_.clear();
            for (auto& input : held) letGo(std::move(input));
        }
        return result;
    }

private:
    int depth_ = 0;
    std::vector<Held> held_;
};

}  // namespace kvex

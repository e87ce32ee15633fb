// The end of one request: the timeout setting bounds a whole page, bind or handshake, and each
// wait inside it is given what is left, so that a server that answers a little at a time cannot
// keep the request going.
#pragma once

#include <chrono>
#include <sys/time.h>

namespace vesc {

class Deadline {
  public:
    explicit Deadline(int seconds) : end_(Clock::now() + std::chrono::seconds(seconds)) {}

    bool Passed() const { return Clock::now() >= end_; }
    int RemainingMs() const {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    // At least a millisecond: libldap takes a zero wait for none at all, or refuses it.
    timeval Remaining() const {
        int ms = RemainingMs() > 0 ? RemainingMs() : 1;
        return timeval{ms / 1000, (ms % 1000) * 1000};
    }

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point end_;
};

} // namespace vesc

// Writing to a connection the server has closed raises SIGPIPE, whose default ends the process:
// a host must not die because its directory went away. The signal is blocked on this thread
// while the guard lives, and one raised meanwhile is taken back; the process's own handling of
// SIGPIPE is left as it is.
#pragma once

#include <csignal>
#include <ctime>
#include <pthread.h>

namespace vesc {

class NoSigpipe {
  public:
    NoSigpipe() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
        nested_ = sigismember(&old_, SIGPIPE) == 1;
        sigset_t pending;
        sigpending(&pending);
        waiting_ = sigismember(&pending, SIGPIPE) == 1; // not ours to take
    }
    ~NoSigpipe() {
        if (nested_) return;
        sigset_t pending;
        sigpending(&pending);
        if (!waiting_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            timespec now{0, 0};
            sigtimedwait(&pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

  private:
    sigset_t old_;
    bool nested_ = false;
    bool waiting_ = false;
};

} // namespace vesc

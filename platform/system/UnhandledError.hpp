// The unhandled-error notice: an exception that escapes app code on the event thread.
//
// Once the service exists it guards the loop: the escaped exception becomes an UnhandledError
// with its message and a stack trace, handed to the handler the app set. A handler that
// answers true has handled it; otherwise the platform's own course follows (the error and its
// trace on the console) and the loop goes on. raise() throws with the trace of its caller, so
// errors raised on purpose carry the place they came from; other exceptions carry the trace
// of the place where the loop caught them. The script command `raise "MESSAGE"` posts an
// event handler that raises MESSAGE.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/core/Drivers.hpp"

namespace plat {

class Platform;

struct UnhandledError {
    std::string message;
    std::string stackTrace;
};

// How the system tells the calling thread's stack: the desktop's backtrace with demangled
// names, the browser's own stack of the running wasm.
class StackTraceDriver {
  public:
    static constexpr const char* kDriverName = "StackTraceDriver";
    virtual ~StackTraceDriver() = default;
    // One frame a line, innermost first, from the frame that called it on, skipping `skip`.
    virtual std::string capture(int skip) = 0;
};

// The calling thread's stack, one frame a line, innermost first, skipping `skip` frames.
// Always inlined, so that the driver is called from the caller's own frame.
[[gnu::always_inline]] inline std::string captureStackTrace(int skip = 0) {
    return driver<StackTraceDriver>().capture(skip);
}

class RaisedError : public std::runtime_error {
  public:
    explicit RaisedError(const std::string& message);
    const std::string& stackTrace() const { return stackTrace_; }

  private:
    std::string stackTrace_;
};

[[noreturn]] void raise(const std::string& message);

class UnhandledErrors {
  public:
    using Handler = std::function<bool(const UnhandledError&)>;

    explicit UnhandledErrors(Platform& platform);
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // The notice for one escaped exception.
    void report(std::exception_ptr error);

  private:
    Platform& platform_;
    Handler handler_;
};

}  // namespace plat

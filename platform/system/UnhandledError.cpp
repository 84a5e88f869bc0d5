/*
 * Gathers errors that escape loop callbacks and turns each into a message with a stack trace. The
 * loop passes the caught exception to report(), which offers it to the installed handler, if there
 * is one, and prints it to the console unless the handler returns true. The raise script command
 * sends an error down this same path.
 */
#include "platform/system/UnhandledError.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/core/Platform.hpp"
#include "platform/core/ScriptCommands.hpp"

namespace plat {

// The trace is taken while the exception is being built, before the stack unwinds, so it still
// shows where the error was raised.
RaisedError::RaisedError(const std::string& message)
    : std::runtime_error(message), stackTrace_(captureStackTrace(1)) {}

void raise(const std::string& message) {
    throw RaisedError(message);
}

UnhandledErrors::UnhandledErrors(Platform& platform) : platform_(platform) {
    platform.loop().setErrorHandler([this](std::exception_ptr error) { report(error); });
    // raise "MESSAGE": an event handler that throws, served with the next frame.
    platform.get<ScriptCommands>().add(
        "raise", [&platform](const std::vector<std::string>& words) -> std::optional<std::string> {
            if (words.size() != 1) return std::string("raise takes one message");
            const std::string message = words[0];
            // Throwing inside a posted function lets the error reach the loop's error handler
            // instead of the script command's caller. The message is captured by value because the
            // words may be gone by then.
            platform.loop().post([message] { raise(message); });
            return std::nullopt;
        });
}

void UnhandledErrors::report(std::exception_ptr error) {
    UnhandledError notice;
    try {
        // Rethrowing is how the type held by the exception_ptr is found. RaisedError must be
        // caught before its base std::exception, or its own trace would be lost.
        std::rethrow_exception(error);
    } catch (const RaisedError& raised) {
        notice.message = raised.what();
        notice.stackTrace = raised.stackTrace();
    } catch (const std::exception& other) {
        notice.message = other.what();
        // Other exceptions carry no trace, so this one shows the stack at the report, not at the
        // throw.
        notice.stackTrace = captureStackTrace(1);
    } catch (...) {
        notice.message = "unknown error";
        notice.stackTrace = captureStackTrace(1);
    }
    // The handler runs outside the loop's guard: an error inside it must not recurse here.
    if (handler_) {
        try {
            if (handler_(notice)) return;
        } catch (const std::exception& inner) {
            platform_.console().line(std::string("Runtime error in the error handler: ") +
                                     inner.what());
        }
    }
    platform_.console().line("Runtime error: " + notice.message);
    platform_.console().line("stack traceback:\n" + notice.stackTrace);
}

}  // namespace plat

/*
 * Turns an exception caught by the event loop into a message and a trace, offers them to the app's
 * handler and falls back to the console. The constructor connects report() to the loop, and its
 * script command throws from a posted task so that it takes the same path. RaisedError records its
 * trace while being built, because the throwing frames are already unwound when report() runs.
 */
#include "platform/system/UnhandledError.hpp"

#include <cxxabi.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <execinfo.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/core/Platform.hpp"
#include "platform/core/ScriptCommands.hpp"

namespace plat {

#ifdef __EMSCRIPTEN__
// The browser's own stack of the running wasm, its names demangled.
std::string captureStackTrace(int) {
    // With no buffer the call only returns the size needed, so the second call can fill a string
    // of that length.
    int length = emscripten_get_callstack(EM_LOG_C_STACK | EM_LOG_DEMANGLE, nullptr, 0);
    std::string trace(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        emscripten_get_callstack(EM_LOG_C_STACK | EM_LOG_DEMANGLE, trace.data(), length);
    // Cuts the text at the first NUL, so the terminator does not stay inside the string.
    trace.resize(trace.find('\0') == std::string::npos ? trace.size() : trace.find('\0'));
    return trace;
}
#else
namespace {

constexpr int kMaxFrames = 64;

// "module(mangled+0x1f) [0x...]" -> "module(demangled+0x1f) [0x...]"
std::string demangleFrame(const char* symbol) {
    std::string line(symbol);
    const auto open = line.find('(');
    const auto plus = line.find('+', open == std::string::npos ? 0 : open);
    // A frame without a symbol, such as "module(+0x1f) [0x...]", has the plus right after the
    // bracket and is returned as it came.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
    const std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    // A plain C name such as main is not a mangled name, so the demangler reports failure and the
    // raw line is kept.
    if (status != 0 || !readable) return line;
    return line.substr(0, open + 1) + readable.get() + line.substr(plus);
}

}  // namespace

std::string captureStackTrace(int skip) {
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // backtrace_symbols allocates one block for the pointers and their text, so a single free
    // releases both; if it returns null, each frame prints as "?".
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    std::ostringstream out;
    // Frame 0 is this function.
    for (int i = 1 + skip; i < count; ++i) {
        out << (symbols ? demangleFrame(symbols.get()[i]) : std::string("?")) << "\n";
    }
    return out.str();
}
#endif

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
            // The task owns a copy of the message, since it runs after this command has returned.
            platform.loop().post([message] { raise(message); });
            return std::nullopt;
        });
}

void UnhandledErrors::report(std::exception_ptr error) {
    UnhandledError notice;
    try {
        // An exception_ptr can be inspected only by rethrowing it. RaisedError must be caught
        // before its base std::exception, or its own trace would be replaced by one taken here.
        std::rethrow_exception(error);
    } catch (const RaisedError& raised) {
        notice.message = raised.what();
        notice.stackTrace = raised.stackTrace();
    } catch (const std::exception& other) {
        notice.message = other.what();
        notice.stackTrace = captureStackTrace(1);
    } catch (...) {
        notice.message = "unknown error";
        notice.stackTrace = captureStackTrace(1);
    }
    // The handler runs outside the loop's guard: an error inside it must not recurse here.
    if (handler_) {
        try {
            // An answer of false, or a std::exception from the handler, falls through, so the
            // original error is still printed.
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

// Stack traces on the desktop: glibc's backtrace, the names demangled (the program is linked
// with -rdynamic, so its own functions have names).
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/system/UnhandledError.hpp"

namespace plat::desktop {

namespace {

constexpr int kMaxFrames = 64;

// "module(mangled+0x1f) [0x...]" -> "module(demangled+0x1f) [0x...]"
std::string demangleFrame(const char* symbol) {
    std::string line(symbol);
    const auto open = line.find('(');
    const auto plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
    const std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !readable) return line;
    return line.substr(0, open + 1) + readable.get() + line.substr(plus);
}

class Backtrace : public StackTraceDriver {
  public:
    std::string capture(int skip) override {
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count),
                                                        std::free);
        std::ostringstream out;
        // Frame 0 is this function.
        for (int i = 1 + skip; i < count; ++i) {
            out << (symbols ? demangleFrame(symbols.get()[i]) : std::string("?")) << "\n";
        }
        return out.str();
    }
};

}  // namespace

StackTraceDriver& stackTraces() {
    static Backtrace backtrace;
    return backtrace;
}

}  // namespace plat::desktop

// Stack traces in the browser: its own stack of the running wasm, the names demangled.
#include <emscripten.h>

#include <algorithm>

#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/system/UnhandledError.hpp"

namespace plat::web {

namespace {

class WasmStack : public StackTraceDriver {
  public:
    std::string capture(int) override {
        int length = emscripten_get_callstack(EM_LOG_C_STACK | EM_LOG_DEMANGLE, nullptr, 0);
        std::string trace(static_cast<std::size_t>(std::max(length, 0)), '\0');
        if (length > 0)
            emscripten_get_callstack(EM_LOG_C_STACK | EM_LOG_DEMANGLE, trace.data(), length);
        trace.resize(trace.find('\0') == std::string::npos ? trace.size() : trace.find('\0'));
        return trace;
    }
};

}  // namespace

StackTraceDriver& stackTraces() {
    static WasmStack wasmStack;
    return wasmStack;
}

}  // namespace plat::web

// The debug log: switched console lines and table dumps.
//
// debugLog writes its arguments as one tab-separated line while debug output is on
// (GLOBAL_DEBUG_STATUS is anything but false; unset counts as on); releaseLog always writes.
// The switch is decided once, when the module loads. The error reports that the same module
// carries live in System/ErrorReport.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "app/core/App.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

class Debug {
  public:
    static constexpr const char* kModuleName = "System/Debug";
    explicit Debug(App& app);

    bool debugOn() const { return debugOn_; }

    template <class... Args>
    void debugLog(const Args&... args) {
        if (debugOn_) write(args...);
    }
    template <class... Args>
    void releaseLog(const Args&... args) {
        write(args...);
    }
    // A table is dumped entry by entry (through releaseLog when release is true); any other
    // value is written as one line.
    void printTable(const plat::Value& value, bool release = false);
    void printReleaseTable(const plat::Value& value) { printTable(value, true); }

  private:
    template <class... Args>
    void write(const Args&... args) {
        line_.clear();
        bool first = true;
        ((append(first, args)), ...);
        console_.line(line_);
    }
    void append(bool& first, const plat::Value& value);
    void dump(const plat::Table& table, int depth, const std::string& path,
              std::unordered_map<const plat::Table*, std::string>& seen, bool release);
    void emit(const std::string& text, bool release);

    plat::Console& console_;
    bool debugOn_;
    std::string line_;
};

}  // namespace cpr

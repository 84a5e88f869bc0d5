/*
 * Puts console lines together and sends them to the sink or to standard output, and parses the
 * list of trace categories. It also fills in a device's two language fields from one tag.
 */
#include "platform/core/Console.hpp"

#include <cstdio>

#include "platform/core/Device.hpp"
#include "platform/core/EventLoop.hpp"

namespace plat {

void Console::line(std::string_view text) {
    buffer_.clear();
    if (clock_) {
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, "[%.1f] ", clock_->now());
        buffer_ += stamp;
    }
    buffer_ += text;
    if (sink_) {
        // The sink gets a view into buffer_, which the next line overwrites, so a sink that keeps
        // the text must copy it.
        sink_(buffer_);
    } else {
        buffer_ += '\n';
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        std::fflush(stdout);
    }
}

bool Console::enableTraces(std::string_view list) {
    static constexpr std::pair<std::string_view, Trace> kNames[] = {{"scene", Trace::Scene},
                                                                    {"sound", Trace::Sound},
                                                                    {"touch", Trace::Touch},
                                                                    {"timer", Trace::Timer},
                                                                    {"net", Trace::Net}};
    // Names add to the categories already on: "scene,net" sets 1 and 16. The mask is stored only
    // after the whole list has parsed, so an unknown name changes nothing.
    unsigned mask = traces_;
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        bool known = false;
        for (const auto& [n, t] : kNames) {
            if (n == name) {
                mask |= static_cast<unsigned>(t);
                known = true;
            }
        }
        // Empty names are skipped, so "scene,,net" is accepted.
        if (!known && !name.empty()) return false;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    traces_ = mask;
    return true;
}

// Only the separators differ: "zh-Hant-HK" gives that preferred language and the locale
// "zh_Hant_HK".
void setLanguageTag(DeviceInfo& info, const std::string& tag) {
    std::string dashed = tag, underscored = tag;
    for (char& c : dashed) {
        if (c == '_') c = '-';
    }
    for (char& c : underscored) {
        if (c == '-') c = '_';
    }
    info.preferredLanguage = dashed;
    info.locale = underscored;
}

}  // namespace plat

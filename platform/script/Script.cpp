#include "platform/script/Script.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/core/Platform.hpp"
#include "platform/display/Input.hpp"
#include "platform/system/SystemEvents.hpp"

namespace plat {

namespace {

// Numbers in the tree: whole numbers as they are, others to two decimals.
std::string number(double v) {
    if (std::abs(v - std::round(v)) < 0.005) {
        double r = std::round(v);
        return std::to_string(static_cast<long long>(r == 0.0 ? 0.0 : r));
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    return s;
}

std::optional<double> parseNumber(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<TouchPhase> phaseByName(const std::string& name) {
    for (TouchPhase p :
         {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled}) {
        if (name == touchPhaseName(p)) return p;
    }
    return std::nullopt;
}

// As a quoted script word would give it back: one line per object.
std::string escapeShown(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

void describe(const DisplayObject& o, int depth, double w, double h,
              std::vector<std::string>& out) {
    Rect b = o.contentBounds();
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += displayKindName(o.kind());
    std::string shown = o.shows();
    if (!shown.empty()) line += " \"" + escapeShown(shown) + "\"";
    line += " x=" + number((b.xMin + b.xMax) / 2) + " y=" + number((b.yMin + b.yMax) / 2) +
            " w=" + number(b.width()) + " h=" + number(b.height()) + " alpha=" + number(o.alpha) +
            (visibleOnScreen(o, w, h) ? " visible" : " hidden");
    out.push_back(std::move(line));
    if (auto* group = dynamic_cast<const Group*>(&o)) {
        for (const auto& child : group->children())
            describe(*child, depth + 1, w, h, out);
    }
}

void gather(DisplayObject& o, const std::string& name, double w, double h,
            std::vector<DisplayObject*>& out) {
    if (!o.isVisible || o.alpha <= 0.0) return;
    if (o.shows() == name && visibleOnScreen(o, w, h)) out.push_back(&o);
    if (auto* group = dynamic_cast<Group*>(&o)) {
        for (const auto& child : group->children())
            gather(*child, name, w, h, out);
    }
}

}  // namespace

std::vector<std::string> splitScriptLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    bool escaped = false;
    for (char c : line) {
        if (quoted) {
            if (escaped) {
                word += c == 'n' ? '\n' : c;
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '#') break;
        if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

const char* displayKindName(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::Group:
            return "group";
        case DisplayKind::Rect:
            return "rect";
        case DisplayKind::RoundedRect:
            return "roundedRect";
        case DisplayKind::Line:
            return "line";
        case DisplayKind::Circle:
            return "circle";
        case DisplayKind::Image:
            return "image";
        case DisplayKind::Sprite:
            return "sprite";
        case DisplayKind::Text:
            return "text";
        case DisplayKind::Snapshot:
            return "snapshot";
        case DisplayKind::Container:
            return "container";
        case DisplayKind::ScrollView:
            return "scrollView";
        case DisplayKind::Native:
            return "native";
    }
    return "object";
}

bool visibleOnScreen(const DisplayObject& o, double w, double h) {
    if (!o.effectivelyVisible()) return false;
    Rect b = o.contentBounds();
    return b.xMax > 0.0 && b.xMin < w && b.yMax > 0.0 && b.yMin < h;
}

std::vector<std::string> describeTree(const DisplayObject& root, double w, double h) {
    std::vector<std::string> out;
    describe(root, 0, w, h, out);
    return out;
}

std::vector<DisplayObject*> findShowing(DisplayObject& root, const std::string& name, double w,
                                        double h) {
    std::vector<DisplayObject*> out;
    gather(root, name, w, h, out);
    return out;
}

ScriptRunner::ScriptRunner(Platform& platform) : platform_(platform) {}

int ScriptRunner::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        platform_.console().line("script: cannot read " + path);
        return 1;
    }
    return run(in);
}

int ScriptRunner::run(std::istream& script) {
    std::string line;
    while (!ended_ && std::getline(script, line)) {
        ++lineNumber_;
        if (!execute(line)) break;
    }
    return status_;
}

bool ScriptRunner::fail(const std::string& message) {
    platform_.console().line("script line " + std::to_string(lineNumber_) + ": " + message);
    status_ = 1;
    ended_ = true;
    return false;
}

void ScriptRunner::frame() {
    if (ended_) return;
    platform_.frame();
    if (platform_.exitRequested()) {
        status_ = platform_.exitStatus();
        ended_ = true;
    }
}

bool ScriptRunner::touchAt(double x, double y) {
    Input& input = platform_.get<Input>();
    std::uint64_t id = nextTouchId_++;
    input.queueTouch(TouchPhase::Began, id, x, y);
    frame();
    input.queueTouch(TouchPhase::Ended, id, x, y);
    frame();
    return !ended_;
}

std::optional<Point> ScriptRunner::centreOf(const std::string& name, int nth) {
    const ContentArea& area = platform_.content();
    auto found = findShowing(platform_.stage(), name, area.width, area.height);
    if (nth < 1 || static_cast<std::size_t>(nth) > found.size()) return std::nullopt;
    Rect b = found[static_cast<std::size_t>(nth) - 1]->contentBounds();
    return Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

bool ScriptRunner::execute(const std::string& line) {
    std::vector<std::string> w = splitScriptLine(line);
    if (w.empty()) return true;
    const std::string& command = w[0];
    auto num = [&](std::size_t i) -> std::optional<double> {
        return i < w.size() ? parseNumber(w[i]) : std::nullopt;
    };
    bool quoted = line.find('"') != std::string::npos;
    Input& input = platform_.get<Input>();
    const ContentArea& area = platform_.content();

    if (command == "wait") {
        auto ms = num(1);
        if (!ms || *ms < 0) return fail("wait takes a time in ms");
        platform_.advance(*ms);
        if (platform_.exitRequested()) {
            status_ = platform_.exitStatus();
            ended_ = true;
        }
        return !ended_;
    }
    if (command == "tap") {
        if (!quoted && w.size() == 3 && num(1) && num(2)) return touchAt(*num(1), *num(2));
        if (w.size() < 2 || w.size() > 3) return fail("tap takes X Y or \"NAME\" [N]");
        int nth = 1;
        if (w.size() == 3) {
            auto n = num(2);
            if (!n || *n < 1) return fail("tap \"NAME\" N takes N from 1");
            nth = static_cast<int>(*n);
        }
        auto centre = centreOf(w[1], nth);
        if (!centre) return fail("tap: no visible object shows \"" + w[1] + "\"");
        return touchAt(centre->x, centre->y);
    }
    if (command == "doubletap") {
        if (w.size() != 3 || !num(1) || !num(2)) return fail("doubletap takes X Y");
        return touchAt(*num(1), *num(2)) && touchAt(*num(1), *num(2));
    }
    if (command == "touch") {
        auto phase = w.size() == 5 ? phaseByName(w[2]) : std::nullopt;
        if (!phase || !num(1) || !num(3) || !num(4)) {
            return fail("touch takes ID began|moved|ended|cancelled X Y");
        }
        input.queueTouch(*phase, static_cast<std::uint64_t>(*num(1)), *num(3), *num(4));
        frame();
        return !ended_;
    }
    if (command == "drag") {
        if (w.size() != 6 || !num(1) || !num(2) || !num(3) || !num(4) || !num(5) || *num(5) < 0) {
            return fail("drag takes X1 Y1 X2 Y2 MS");
        }
        double x1 = *num(1), y1 = *num(2), x2 = *num(3), y2 = *num(4);
        int steps = std::max(1, static_cast<int>(std::lround(*num(5) / EventLoop::kFramePeriod)));
        std::uint64_t id = nextTouchId_++;
        input.queueTouch(TouchPhase::Began, id, x1, y1);
        frame();
        for (int i = 1; i <= steps && !ended_; ++i) {
            double t = static_cast<double>(i) / steps;
            input.queueTouch(TouchPhase::Moved, id, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
            frame();
        }
        input.queueTouch(TouchPhase::Ended, id, x2, y2);
        frame();
        return !ended_;
    }
    if (command == "key") {
        if (w.size() == 2) {
            input.queueKey(w[1], KeyPhase::Down);
            frame();
            input.queueKey(w[1], KeyPhase::Up);
            frame();
            return !ended_;
        }
        if (w.size() == 3 && (w[2] == "down" || w[2] == "up")) {
            input.queueKey(w[1], w[2] == "down" ? KeyPhase::Down : KeyPhase::Up);
            frame();
            return !ended_;
        }
        return fail("key takes NAME [down|up]");
    }
    if (command == "expect" || command == "expect-not") {
        if (w.size() != 2) return fail(command + " takes \"NAME\"");
        bool shown = !findShowing(platform_.stage(), w[1], area.width, area.height).empty();
        if (command == "expect" && !shown) return fail("expected \"" + w[1] + "\" is not shown");
        if (command == "expect-not" && shown) return fail("\"" + w[1] + "\" is shown");
        return true;
    }
    if (command == "tree") {
        for (const std::string& l : describeTree(platform_.stage(), area.width, area.height)) {
            platform_.console().line(l);
        }
        return true;
    }
    if (command == "suspend" || command == "resume") {
        platform_.get<SystemEvents>().dispatch(command == "suspend"
                                                   ? SystemEvent::ApplicationSuspend
                                                   : SystemEvent::ApplicationResume);
        return true;
    }
    if (command == "quit") {
        ended_ = true;
        return false;
    }
    if (const ScriptCommands::Command* extra = platform_.get<ScriptCommands>().find(command)) {
        std::vector<std::string> args(w.begin() + 1, w.end());
        if (auto error = (*extra)(args)) return fail(command + ": " + *error);
        return true;
    }
    if (command == "alert" || command == "shot") {
        return fail(command + ": not available in this run");
    }
    return fail("unknown command \"" + command + "\"");
}

}  // namespace plat

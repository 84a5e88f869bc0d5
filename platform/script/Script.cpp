/*
 * Reads a script line by line, splits each line into words and runs the command that the first
 * word names, looked up in the platform's ScriptCommands. Input commands queue touches or keys and
 * serve the frames themselves; named targets are found by walking the display tree. A command
 * answers an error text or nothing, and execute() turns an error into a console line and status 1.
 * The commands share ended_ and status_: once ended_ is set, frame() serves nothing and run()
 * reads no further line. The platform must outlive the runner, whose destructor still uses it.
 */
#include "platform/script/Script.hpp"

#include <algorithm>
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
    // Anything within 0.005 of a whole number counts as whole, so 63.996 prints as 64.
    if (std::abs(v - std::round(v)) < 0.005) {
        double r = std::round(v);
        return std::to_string(static_cast<long long>(r == 0.0 ? 0.0 : r));
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // 12.5 was printed as 12.50 and loses its last zero here; whole values have already left
    // above, so a digit stays after the point.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    return s;
}

std::optional<double> parseNumber(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // The whole word must be the number: "12px" is refused, and so are "inf", "nan" and a value
    // too large for a double.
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
            // splitScriptLine undoes this: a"b is written as a\"b and reads back as a"b.
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

// Hidden objects are listed with their children, unlike in gather(). Bounds from 608 to 672 give
// x=640 and w=64.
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

// An invisible or fully transparent object ends the descent, since nothing under it can be seen. A
// group off the screen does not end it: its children are tested by their own bounds. Adding an
// object before its children gives the order in which tap counts its N.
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

// A quote switches the mode but does not start a new word: ab"c d"e is the single word abc de.
std::vector<std::string> splitScriptLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from word so that a pair of quotes with nothing between them still
    // counts as a word.
    bool quoted = false, inWord = false;
    bool escaped = false;
    for (char c : line) {
        if (quoted) {
            if (escaped) {
                // After a backslash, every character but n stands for itself, which covers \" and
                // \\.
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

// There is no default case, so a compiler can warn when a new kind lacks a name; "object" answers
// only for values outside the list.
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

// The comparisons are strict: an object that merely touches the edge is hidden, for instance xMin
// = 1280 with w = 1280. A line without width still counts when it lies inside.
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

ScriptRunner::ScriptRunner(Platform& platform) : platform_(platform) {
    addBuiltIns();
}

int ScriptRunner::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        platform_.console().line("script: cannot read " + path);
        return 1;
    }
    return run(in);
}

// Blank and comment lines are counted too, so fail() names the line as an editor shows it. Since
// ended_ is never reset, a runner that has ended runs nothing more and answers its old status.
int ScriptRunner::run(std::istream& script) {
    std::string line;
    while (!ended_ && std::getline(script, line)) {
        ++lineNumber_;
        if (!execute(line)) break;
    }
    return status_;
}

// The answer is false in every case so that execute() can return it directly.
bool ScriptRunner::fail(const std::string& message) {
    platform_.console().line("script line " + std::to_string(lineNumber_) + ": " + message);
    status_ = 1;
    ended_ = true;
    return false;
}

// Does nothing once the run has ended, so commands of several steps can call it without asking
// first. An exit requested by the app ends the run with the app's own status.
void ScriptRunner::frame() {
    if (ended_) return;
    platform_.frame();
    if (platform_.exitRequested()) {
        status_ = platform_.exitStatus();
        ended_ = true;
    }
}

// Began and Ended go into separate frames, so the app is served a frame with the touch down. Ids
// count up from 1000, clear of lower ids that a script gives its own touches. False tells
// doubleTap() that the app has exited.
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
    // nth counts from 1; 0 must be refused here, since the index below would wrap around.
    if (nth < 1 || static_cast<std::size_t>(nth) > found.size()) return std::nullopt;
    Rect b = found[static_cast<std::size_t>(nth) - 1]->contentBounds();
    return Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// The runner's own commands. Each answers an error text; one that ends the run (quit, the
// app's exit) sets ended_ and answers nothing.
void ScriptRunner::addBuiltIns() {
    auto& commands = platform_.get<ScriptCommands>();
    auto add = [&](const char* name,
                   std::optional<std::string> (ScriptRunner::*command)(const ScriptArgs&)) {
        // This list has two readers: the destructor removes these names, and execute() leaves the
        // error texts of these commands without a prefix.
        builtIns_.push_back(name);
        commands.add(name,
                     [this, command](const ScriptArgs& args) { return (this->*command)(args); });
    };
    add("wait", &ScriptRunner::wait);
    add("tap", &ScriptRunner::tap);
    add("doubletap", &ScriptRunner::doubleTap);
    add("touch", &ScriptRunner::touch);
    add("drag", &ScriptRunner::drag);
    add("key", &ScriptRunner::key);
    add("expect", &ScriptRunner::expect);
    add("expect-not", &ScriptRunner::expectNot);
    add("tree", &ScriptRunner::tree);
    add("suspend", &ScriptRunner::suspend);
    add("resume", &ScriptRunner::resume);
    add("quit", &ScriptRunner::quit);
}

// The registered lambdas hold this, so they must leave ScriptCommands together with the runner.
ScriptRunner::~ScriptRunner() {
    auto& commands = platform_.get<ScriptCommands>();
    for (const char* name : builtIns_)
        commands.remove(name);
}

// A blank or comment line is a success. An error from another service's command gets the command's
// name in front.
bool ScriptRunner::execute(const std::string& line) {
    std::vector<std::string> words = splitScriptLine(line);
    if (words.empty()) return true;
    const std::string command = words[0];
    ScriptArgs args(words.begin() + 1, words.end());
    // Splitting drops the quotes, so tap() needs this flag to tell coordinates from a name made of
    // digits.
    args.quoted = line.find('"') != std::string::npos;
    const ScriptCommands::Command* found = platform_.get<ScriptCommands>().find(command);
    if (!found) {
        // Services add these two, and a run may do without them, so the message says that instead
        // of calling them unknown.
        if (command == "alert" || command == "shot") {
            return fail(command + ": not available in this run");
        }
        return fail("unknown command \"" + command + "\"");
    }
    if (auto error = (*found)(args)) {
        bool builtIn = std::find(builtIns_.begin(), builtIns_.end(), command) != builtIns_.end();
        return fail(builtIn ? *error : command + ": " + *error);
    }
    return !ended_;
}

namespace {

// A missing word and a bad one both give nothing, so commands may read an index before they check
// the count.
std::optional<double> numberAt(const ScriptArgs& args, std::size_t i) {
    return i < args.size() ? parseNumber(args[i]) : std::nullopt;
}

}  // namespace

std::optional<std::string> ScriptRunner::wait(const ScriptArgs& args) {
    auto ms = numberAt(args, 0);
    if (!ms || *ms < 0) return "wait takes a time in ms";
    platform_.advance(*ms);
    // advance() is called directly and not through frame(), so the app's exit has to be picked up
    // here.
    if (platform_.exitRequested()) {
        status_ = platform_.exitStatus();
        ended_ = true;
    }
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::tap(const ScriptArgs& args) {
    // tap 10 20 is a point, while tap "10" 20 looks for the 20th visible object showing 10.
    if (!args.quoted && args.size() == 2 && numberAt(args, 0) && numberAt(args, 1)) {
        touchAt(*numberAt(args, 0), *numberAt(args, 1));
        return std::nullopt;
    }
    if (args.empty() || args.size() > 2) return "tap takes X Y or \"NAME\" [N]";
    int nth = 1;
    if (args.size() == 2) {
        auto n = numberAt(args, 1);
        if (!n || *n < 1) return "tap \"NAME\" N takes N from 1";
        nth = static_cast<int>(*n);
    }
    auto centre = centreOf(args[0], nth);
    if (!centre) return "tap: no visible object shows \"" + args[0] + "\"";
    touchAt(centre->x, centre->y);
    return std::nullopt;
}

// The second touch begins in the frame after the first one ended, under an id of its own, and is
// left out when the app has exited.
std::optional<std::string> ScriptRunner::doubleTap(const ScriptArgs& args) {
    auto x = numberAt(args, 0), y = numberAt(args, 1);
    if (args.size() != 2 || !x || !y) return "doubletap takes X Y";
    if (touchAt(*x, *y)) touchAt(*x, *y);
    return std::nullopt;
}

// The id comes from the script, so touches can overlap across lines; each line serves one frame.
std::optional<std::string> ScriptRunner::touch(const ScriptArgs& args) {
    auto phase = args.size() == 4 ? phaseByName(args[1]) : std::nullopt;
    auto id = numberAt(args, 0), x = numberAt(args, 2), y = numberAt(args, 3);
    if (!phase || !id || !x || !y) return "touch takes ID began|moved|ended|cancelled X Y";
    platform_.get<Input>().queueTouch(*phase, static_cast<std::uint64_t>(*id), *x, *y);
    frame();
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::drag(const ScriptArgs& args) {
    auto ms = numberAt(args, 4);
    if (args.size() != 5 || !numberAt(args, 0) || !numberAt(args, 1) || !numberAt(args, 2) ||
        !numberAt(args, 3) || !ms || *ms < 0) {
        return "drag takes X1 Y1 X2 Y2 MS";
    }
    double x1 = *numberAt(args, 0), y1 = *numberAt(args, 1);
    double x2 = *numberAt(args, 2), y2 = *numberAt(args, 3);
    // At least one step, so a drag of 0 ms still moves to its end point before the release.
    int steps = std::max(1, static_cast<int>(std::lround(*ms / EventLoop::kFramePeriod)));
    Input& input = platform_.get<Input>();
    std::uint64_t id = nextTouchId_++;
    input.queueTouch(TouchPhase::Began, id, x1, y1);
    frame();
    for (int i = 1; i <= steps && !ended_; ++i) {
        // The last step has t = 1 and reaches the end point: 4 steps from x 0 to 100 move to 25,
        // 50, 75 and 100.
        double t = static_cast<double>(i) / steps;
        input.queueTouch(TouchPhase::Moved, id, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
        frame();
    }
    input.queueTouch(TouchPhase::Ended, id, x2, y2);
    frame();
    return std::nullopt;
}

// A lone name is pressed and released over two frames; with down, the release is left to a later
// line.
std::optional<std::string> ScriptRunner::key(const ScriptArgs& args) {
    Input& input = platform_.get<Input>();
    if (args.size() == 1) {
        input.queueKey(args[0], KeyPhase::Down);
        frame();
        input.queueKey(args[0], KeyPhase::Up);
        frame();
        return std::nullopt;
    }
    if (args.size() == 2 && (args[1] == "down" || args[1] == "up")) {
        input.queueKey(args[0], args[1] == "down" ? KeyPhase::Down : KeyPhase::Up);
        frame();
        return std::nullopt;
    }
    return "key takes NAME [down|up]";
}

// No frame is served here, so expect and expect-not judge the tree as the earlier commands left
// it.
bool ScriptRunner::isShown(const std::string& name) {
    const ContentArea& area = platform_.content();
    return !findShowing(platform_.stage(), name, area.width, area.height).empty();
}

std::optional<std::string> ScriptRunner::expect(const ScriptArgs& args) {
    if (args.size() != 1) return "expect takes \"NAME\"";
    if (!isShown(args[0])) return "expected \"" + args[0] + "\" is not shown";
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::expectNot(const ScriptArgs& args) {
    if (args.size() != 1) return "expect-not takes \"NAME\"";
    if (isShown(args[0])) return "\"" + args[0] + "\" is shown";
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::tree(const ScriptArgs&) {
    const ContentArea& area = platform_.content();
    for (const std::string& l : describeTree(platform_.stage(), area.width, area.height)) {
        platform_.console().line(l);
    }
    return std::nullopt;
}

// Unlike the input commands, this serves no frame; work that the app leaves for later frames needs
// a wait after it.
std::optional<std::string> ScriptRunner::suspend(const ScriptArgs&) {
    platform_.get<SystemEvents>().dispatch(SystemEvent::ApplicationSuspend);
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::resume(const ScriptArgs&) {
    platform_.get<SystemEvents>().dispatch(SystemEvent::ApplicationResume);
    return std::nullopt;
}

// status_ is left as it is, which is 0 in a run without a failure.
std::optional<std::string> ScriptRunner::quit(const ScriptArgs&) {
    ended_ = true;
    return std::nullopt;
}

}  // namespace plat

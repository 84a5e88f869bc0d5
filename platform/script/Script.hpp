// The scripted run: drives the app on the virtual clock from a file of commands, one a line
// ("#" starts a comment), as fast as frames can be served.
//
//   wait MS                     advance the clock
//   tap X Y | tap "NAME" [N]    a touch that begins and ends at a point, or at the centre of
//                               the N-th (1st) visible object showing NAME, in drawing order
//   touch ID began|moved|ended|cancelled X Y
//   drag X1 Y1 X2 Y2 MS         press, move a step a frame over MS, release
//   doubletap X Y
//   key back | key NAME down|up
//   alert N                     choose button N of the open alert
//   expect "NAME" | expect-not "NAME"
//   shot FILE.png
//   tree                        print the display tree
//   suspend | resume
//   quit
//
// An object is visible when it and every group above it are visible with an opacity above 0
// and it lies at least partly inside the content area. A failed expect, an unknown command or
// a bad argument ends the run with status 1 and a console line; the end of the script or quit
// ends it with 0. Input commands serve the frames that dispatch them.
//
// Every command lives in ScriptCommands: the runner adds its own when it is made, and services
// that the runner does not know (alerts, screenshots, raised errors) add theirs from their
// constructor or from a backend's attach(); a command is looked up when it runs.
#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Display.hpp"
#include "platform/core/ScriptCommands.hpp"

namespace plat {

class Platform;

// Splits a script line into words; a word in double quotes may hold spaces, and \n, \" and
// \\ stand for a line break, a quote and a backslash there (the tree writes texts so). A "#"
// outside quotes ends the line.
std::vector<std::string> splitScriptLine(const std::string& line);

// "group", "rect", "roundedRect", "line", "circle", "image", "sprite", "text", "snapshot",
// "container", "scrollView", "native".
const char* displayKindName(DisplayKind kind);

// Counts as visible by the rule above.
bool visibleOnScreen(const DisplayObject& object, double contentWidth, double contentHeight);

// The tree from `root`, one line an object, indented two spaces a level:
//   image "Images/Common/home.png" x=640 y=40 w=64 h=64 alpha=1 visible
// x and y are the centre of the content bounds; alpha is the object's own opacity; the last
// word is "visible" or "hidden" by the rule above. Line breaks in texts are written as \n.
std::vector<std::string> describeTree(const DisplayObject& root, double contentWidth,
                                      double contentHeight);

// Visible objects showing `name`, in drawing order.
std::vector<DisplayObject*> findShowing(DisplayObject& root, const std::string& name,
                                        double contentWidth, double contentHeight);

class ScriptRunner {
  public:
    explicit ScriptRunner(Platform& platform);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;
    // Runs every command; answers the exit status.
    int run(std::istream& script);
    int runFile(const std::string& path);
    // One command line; false when the run must end (status() tells how).
    bool execute(const std::string& line);
    int status() const { return status_; }

  private:
    void addBuiltIns();
    bool fail(const std::string& message);
    bool isShown(const std::string& name);
    std::optional<std::string> wait(const ScriptArgs& args);
    std::optional<std::string> tap(const ScriptArgs& args);
    std::optional<std::string> doubleTap(const ScriptArgs& args);
    std::optional<std::string> touch(const ScriptArgs& args);
    std::optional<std::string> drag(const ScriptArgs& args);
    std::optional<std::string> key(const ScriptArgs& args);
    std::optional<std::string> expect(const ScriptArgs& args);
    std::optional<std::string> expectNot(const ScriptArgs& args);
    std::optional<std::string> tree(const ScriptArgs& args);
    std::optional<std::string> suspend(const ScriptArgs& args);
    std::optional<std::string> resume(const ScriptArgs& args);
    std::optional<std::string> quit(const ScriptArgs& args);
    bool touchAt(double x, double y);
    void frame();
    std::optional<Point> centreOf(const std::string& name, int nth);

    Platform& platform_;
    int lineNumber_ = 0;
    int status_ = 0;
    bool ended_ = false;
    std::uint64_t nextTouchId_ = 1000;
    std::vector<const char*> builtIns_;
};

}  // namespace plat

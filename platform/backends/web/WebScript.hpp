// A script on the page's clock: the same runner and commands as headless, but `wait MS`
// lets the page's frames go by until the loop clock has moved on by MS, instead of serving
// virtual frames at once. Input commands serve the frames they need in a row, as headless.
// When the script ends, the console gets "script ended with status N" (0: it ran to its end
// or quit; 1: a command failed, whose line was written first; the app's own exit status when
// the app asked to exit).
#pragma once

#include <memory>
#include <sstream>
#include <string>

namespace plat {
class Platform;
class ScriptRunner;
}  // namespace plat

namespace plat::web {

class WebScript {
  public:
    WebScript(Platform& platform, std::string text);
    ~WebScript();

    // Runs lines until one waits or the script ends; the page's frame loop calls it once a
    // frame, after serving the frame.
    void step();
    bool ended() const { return ended_; }
    int status() const { return status_; }

  private:
    void end(int status);

    Platform& platform_;
    std::unique_ptr<ScriptRunner> runner_;
    std::istringstream lines_;
    double waitUntil_ = 0;  // loop time, ms
    bool quit_ = false;
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace plat::web

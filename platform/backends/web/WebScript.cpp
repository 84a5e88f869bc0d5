/*
 * Runs a script a few lines at a time between the page's frames. step() feeds the runner single
 * lines until a wait moves waitUntil_ past the loop clock, a line fails, or the script or the app
 * asks to stop. The stream keeps its position, so the next step() goes on with the line after the
 * wait.
 */
#include "platform/backends/web/WebScript.hpp"

#include <cmath>
#include <cstdlib>

#include "platform/core/Platform.hpp"
#include "platform/core/ScriptCommands.hpp"
#include "platform/script/Script.hpp"

namespace plat::web {

WebScript::WebScript(Platform& platform, std::string text)
    : platform_(platform),
      runner_(std::make_unique<ScriptRunner>(platform)),
      lines_(std::move(text)) {
    auto& commands = platform_.get<ScriptCommands>();
    commands.add("wait", [this](const ScriptArgs& args) -> std::optional<std::string> {
        char* end = nullptr;
        double ms = args.empty() ? -1.0 : std::strtod(args[0].c_str(), &end);
        // strtod stops at the first character it cannot use, so "12x" leaves end short of the
        // string's end and is refused.
        if (args.empty() || args[0].empty() || end != args[0].c_str() + args[0].size() ||
            !std::isfinite(ms) || ms < 0) {
            return "wait takes a time in ms";
        }
        waitUntil_ = platform_.now() + ms;
        return std::nullopt;
    });
    if (const ScriptCommands::Command* quit = commands.find("quit")) {
        // The earlier quit is copied into the closure before add() is called, so the wrapper can
        // note the request and still run it.
        commands.add("quit", [this, original = *quit](const ScriptArgs& args) {
            quit_ = true;
            return original(args);
        });
    }
}

WebScript::~WebScript() = default;

void WebScript::end(int status) {
    ended_ = true;
    status_ = status;
    platform_.console().line("script ended with status " + std::to_string(status));
}

void WebScript::step() {
    if (ended_) return;
    // Tested ahead of the wait, so an app that exits while the script is waiting ends it on this
    // frame.
    if (platform_.exitRequested()) return end(platform_.exitStatus());
    if (platform_.now() < waitUntil_) return;
    std::string line;
    while (std::getline(lines_, line)) {
        // One line a run keeps the runner's line count, for its failure messages.
        std::istringstream one(line);
        int status = runner_->run(one);
        if (status != 0) return end(status);
        if (platform_.exitRequested()) return end(platform_.exitStatus());
        if (quit_) return end(0);
        if (platform_.now() < waitUntil_) return;
    }
    end(runner_->status());
}

}  // namespace plat::web

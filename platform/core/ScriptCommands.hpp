// Script commands that services contribute to the scripted run (alerts, screenshots, raised
// errors, suspend and resume): the registry lives in the core so that a service adds its
// commands without depending on the runner.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat {

class Platform;

// The words after a command's name, quotes removed; `quoted` tells whether the line held a
// quoted word (so that `tap "12" "3"` names an object rather than a point).
struct ScriptArgs : std::vector<std::string> {
    using std::vector<std::string>::vector;
    bool quoted = false;
};

// Every command of the scripted run: the runner's own (wait, tap, ...) and those that other
// services contribute. A command answers an error text, or nothing when it succeeded.
class ScriptCommands {
  public:
    using Command = std::function<std::optional<std::string>(const ScriptArgs&)>;
    explicit ScriptCommands(Platform&) {}
    void add(const std::string& name, Command command) { commands_[name] = std::move(command); }
    void remove(const std::string& name) { commands_.erase(name); }
    const Command* find(const std::string& name) const {
        auto it = commands_.find(name);
        return it == commands_.end() ? nullptr : &it->second;
    }

  private:
    std::unordered_map<std::string, Command> commands_;
};

}  // namespace plat

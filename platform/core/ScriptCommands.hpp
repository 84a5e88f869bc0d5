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

// Commands that other services contribute. A command gets the words after its name (quotes
// removed) and answers an error text, or nothing when it succeeded.
class ScriptCommands {
  public:
    using Command = std::function<std::optional<std::string>(const std::vector<std::string>&)>;
    explicit ScriptCommands(Platform&) {}
    void add(const std::string& name, Command command) { commands_[name] = std::move(command); }
    const Command* find(const std::string& name) const {
        auto it = commands_.find(name);
        return it == commands_.end() ? nullptr : &it->second;
    }

  private:
    std::unordered_map<std::string, Command> commands_;
};

}  // namespace plat

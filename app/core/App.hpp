// The app context: one per run, holding every module of the trainer.
//
// A module is loaded once, at its first require<M>(): its constructor is its top-level code
// and runs then; later requires return the same instance ("a module that is already loaded is
// not run again"). Modules are named ("System/SaveData") so the optional-module probe can ask
// whether one is loaded. Modules are destroyed in the reverse order of loading when the app
// ends. Tests build a fresh App per case.
//
// A module type M provides:  static constexpr const char* kModuleName;  explicit M(App&);
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Platform.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

class GeneralSetting;
class Debug;

struct AppOptions {
    // The deployment settings file; empty: "GeneralSetting.json" of the resource directory.
    std::filesystem::path settingsFile;
    // Settings given directly (tests); when set, no file is read.
    plat::TablePtr settings;
};

class App {
  public:
    explicit App(plat::Platform& platform, AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    plat::Platform& platform() { return platform_; }
    const AppOptions& options() const { return options_; }

    template <class M>
    M& require() {
        if (M* found = loaded<M>()) return *found;
        if (loading_.count(std::type_index(typeid(M)))) {
            // A module that requires itself while loading gets no second copy.
            throw std::logic_error(std::string("module loaded recursively: ") + M::kModuleName);
        }
        loading_.insert(std::type_index(typeid(M)));
        auto owned = std::make_shared<M>(*this);
        loading_.erase(std::type_index(typeid(M)));
        M& ref = *owned;
        remember(std::type_index(typeid(M)), M::kModuleName, std::move(owned));
        return ref;
    }
    template <class M>
    M* loaded() const {
        auto it = modules_.find(std::type_index(typeid(M)));
        return it == modules_.end() ? nullptr : static_cast<M*>(it->second.get());
    }
    bool isLoaded(std::string_view moduleName) const;
    std::vector<std::string> loadedNames() const;

    // The deployment settings and the debug log, loaded by the first steps of start-up.
    GeneralSetting& settings();
    Debug& debug();

  private:
    void remember(std::type_index type, std::string name, std::shared_ptr<void> module);

    plat::Platform& platform_;
    AppOptions options_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> modules_;
    std::unordered_set<std::type_index> loading_;
    std::vector<std::pair<std::string, std::shared_ptr<void>>> loadOrder_;
};

}  // namespace cpr

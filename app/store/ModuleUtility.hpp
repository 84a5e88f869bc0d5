// The optional-module probe: whether a module of a given name can be loaded, without loading
// it. It answers from, in order:
//   1. the app's loaded modules (App::isLoaded);
//   2. the preload registry: names whose loader is built in (kCipherPlugin is registered by
//      default, because the platform carries OpenSSL);
//   3. the search path: templates separated by ";", where "!" stands for the current directory
//      (the resource directory) and "?" for the name with each "." replaced by "_"; a template
//      answers when the file it names opens for reading. The default "!/?.json" finds data
//      modules such as language tables: "Localization/en" -> <resources>/Localization/en.json;
//   4. the native search path, the same over native libraries (default empty);
//   5. the registered searchers, asked in turn.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/App.hpp"

namespace cpr {

class ModuleUtility {
  public:
    static constexpr const char* kModuleName = "Utility/ModuleUtility";
    static constexpr const char* kCipherPlugin = "plugin.openssl";
    static constexpr const char* kDefaultSearchPath = "!/?.json";
    using Searcher = std::function<bool(std::string_view name)>;

    explicit ModuleUtility(App& app);

    bool checkModuleExist(std::string_view name) const;

    void addPreload(std::string name) { preloads_.insert(std::move(name)); }
    void removePreload(const std::string& name) { preloads_.erase(name); }
    void setSearchPath(std::string templates) { searchPath_ = std::move(templates); }
    void setNativeSearchPath(std::string templates) { nativeSearchPath_ = std::move(templates); }
    const std::string& searchPath() const { return searchPath_; }
    void addSearcher(Searcher searcher) { searchers_.push_back(std::move(searcher)); }
    const std::filesystem::path& currentDirectory() const { return currentDirectory_; }

  private:
    bool foundOnPath(const std::string& templates, std::string_view name) const;

    App& app_;
    std::set<std::string, std::less<>> preloads_;
    std::string searchPath_ = kDefaultSearchPath;
    std::string nativeSearchPath_;
    std::vector<Searcher> searchers_;
    std::filesystem::path currentDirectory_;
};

}  // namespace cpr

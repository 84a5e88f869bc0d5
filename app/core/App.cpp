/*
 * Holds each loaded module twice with shared ownership: in a map by type, which require searches,
 * and in a list in load order, which answers name queries and fixes the order of destruction.
 */
#include "app/core/App.hpp"

#include "app/core/Debug.hpp"
#include "app/core/GeneralSetting.hpp"

namespace cpr {

App::App(plat::Platform& platform, AppOptions options)
    : platform_(platform), options_(std::move(options)) {}

App::~App() {
    // The map lets go first, so that each pop_back drops the app's last hold and the newest module
    // goes before those it required.
    modules_.clear();
    while (!loadOrder_.empty())
        loadOrder_.pop_back();
}

void App::remember(std::type_index type, std::string name, std::shared_ptr<void> module) {
    modules_[type] = module;
    loadOrder_.emplace_back(std::move(name), std::move(module));
}

bool App::isLoaded(std::string_view moduleName) const {
    for (const auto& entry : loadOrder_) {
        if (entry.first == moduleName) return true;
    }
    return false;
}

std::vector<std::string> App::loadedNames() const {
    std::vector<std::string> names;
    for (const auto& entry : loadOrder_)
        names.push_back(entry.first);
    return names;
}

GeneralSetting& App::settings() {
    return require<GeneralSetting>();
}
Debug& App::debug() {
    return require<Debug>();
}

}  // namespace cpr

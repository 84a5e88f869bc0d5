/*
 * Remembers the scenes visited with their params and works out where a back action leads. path_
 * and params_ are parallel lists: entry i of one belongs to entry i of the other, so they are
 * resized together. The handleBack overloads all end in goBack, which picks the target, shortens
 * the history where it used it, and asks the scene manager to go there.
 */
#include "app/shell/SceneHandler.hpp"

#include "platform/display/SceneManager.hpp"

namespace cpr {

SceneHandler::SceneHandler(App& app) : app_(app) {}

void SceneHandler::addScenePath(const std::string& identifier, const plat::Value& params) {
    if (resetAtRoot_ && identifier == rootScene_) {
        resetPath();
        return;
    }
    // A scene that is already last is not added twice, and the params stored for it first stay.
    if (!path_.empty() && path_.back() == identifier) return;
    path_.push_back(identifier);
    params_.resize(path_.size());
    params_.back() = params;
}

const std::vector<std::string>& SceneHandler::removeTopPath() {
    if (!path_.empty()) path_.pop_back();
    params_.resize(path_.size());
    return path_;
}

void SceneHandler::resetPath() {
    path_.clear();
    params_.clear();
}

void SceneHandler::initBackFunc(const std::string& rootScene, const plat::Value& defaultOptions,
                                bool resetAtRoot) {
    rootScene_ = rootScene;
    defaultOptions_ = defaultOptions;
    resetAtRoot_ = resetAtRoot;
}

void SceneHandler::handleBack() {
    goBack(nullptr, nullptr);
}
void SceneHandler::handleBack(const std::string& identifier) {
    goBack(&identifier, nullptr);
}
void SceneHandler::handleBack(const std::string& identifier, const plat::Value& options) {
    goBack(&identifier, &options);
}
void SceneHandler::handleBack(const plat::Value& options) {
    goBack(nullptr, &options);
}

void SceneHandler::goBack(const std::string* identifier, const plat::Value* options) {
    if (!canGoBack_) return;
    std::string target = rootScene_;
    plat::Value chosen = options ? *options : defaultOptions_;
    auto& scenes = app_.platform().get<plat::SceneManager>();
    if (identifier) {
        // A target named by the caller bypasses the history, which stays uncut unless the reset
        // below applies.
        target = *identifier;
    } else if (path_.size() > 1) {
        const std::string& showing = scenes.currentSceneId();
        // Starts at the entry before the last and walks down. With A, B, C and C showing, B is
        // taken and the path becomes A, B; if no entry qualifies, the target stays the root scene.
        for (std::size_t i = path_.size() - 1; i-- > 0;) {
            if (path_[i].empty() || path_[i] == showing) continue;
            target = path_[i];
            // The options may be a shared transition record: the params go into a copy.
            plat::Value copy =
                chosen.isTable() ? plat::deepCopy(chosen) : plat::Value(plat::Table::make());
            // The stored params replace any params in the given options, so the earlier scene
            // reopens with what it was recorded with.
            copy.asTable()->set("params", params_[i]);
            chosen = copy;
            path_.resize(i + 1);
            params_.resize(i + 1);
            break;
        }
    }
    // Reaching the root clears the history, including the part just kept by the search.
    if (resetAtRoot_ && target == rootScene_) resetPath();
    scenes.gotoScene(target, chosen);
}

}  // namespace cpr

// sceneHandler: the scene path (the scenes visited, with the parameters recorded for each)
// and back navigation along it. The empty identifier "" is a marker that going back skips.
#pragma once

#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

class SceneHandler {
  public:
    static constexpr const char* kModuleName = "Modules/SceneHandler";
    explicit SceneHandler(App& app);

    // Records a scene unless it equals the last entry; with reset at root, recording the root
    // empties the path instead.
    void addScenePath(const std::string& identifier, const plat::Value& params = {});
    void addEmptyScenePath() { addScenePath(""); }
    std::string getTopScene() const { return path_.empty() ? std::string() : path_.back(); }
    const std::vector<std::string>& getScenePath() const { return path_; }
    const std::vector<plat::Value>& getScenePathParams() const { return params_; }
    const std::vector<std::string>& removeTopPath();
    void resetPath();
    void initBackFunc(const std::string& rootScene, const plat::Value& defaultOptions,
                      bool resetAtRoot);
    void setCanGoBack(bool canGoBack) { canGoBack_ = canGoBack; }
    bool getCanGoBack() const { return canGoBack_; }

    // Goes back: to `identifier` when given, else to the nearest earlier path entry that is
    // neither "" nor the scene showing (cutting the path back to it), else to the root.
    void handleBack();
    void handleBack(const std::string& identifier);
    void handleBack(const char* identifier) { handleBack(std::string(identifier)); }
    void handleBack(const std::string& identifier, const plat::Value& options);
    void handleBack(const plat::Value& options);

  private:
    void goBack(const std::string* identifier, const plat::Value* options);

    App& app_;
    std::vector<std::string> path_;
    std::vector<plat::Value> params_;
    std::string rootScene_;
    plat::Value defaultOptions_;
    bool resetAtRoot_ = false;
    bool canGoBack_ = false;
};

}  // namespace cpr

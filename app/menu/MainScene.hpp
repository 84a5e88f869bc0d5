// The main menu ("Scene.MainScene"): three activity icons (guide, quest, meter) with their
// labels, four small icons (flow chart in the image viewer, the video pop-up, the terms, the
// trainee's history) and the animated medic. Every icon acts when a touch ends on it.
//
// The video pop-up lies at the root of the display, above the scene: a darkened screen that
// closes it (it is hidden, not removed), a panel and two choices. A choice opens its video in a
// web view with the background music paused; a touch anywhere outside the web view closes the
// video and resumes the music.
#pragma once

#include <memory>

#include "app/core/App.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/WebView.hpp"

namespace cpr {

class MainScene {
  public:
    static constexpr const char* kModuleName = "Scene/MainScene";
    static constexpr const char* kIdentifier = "Scene.MainScene";
    static constexpr const char* kName = "MainScene";
    // The two demonstration videos are deployment settings.
    // The two videos of the chooser, in order: their address settings and their labels.
    static constexpr const char* kVideoSettings[2] = {"VIDEO_ADDRESS_1", "VIDEO_ADDRESS_2"};
    static constexpr const char* kVideoLabels[2] = {"video_choose_1", "video_choose_2"};

    explicit MainScene(App& app);
    const SceneObjectPtr& scene() const { return scene_; }

    // The scene's notices (connectScene).
    void createSceneFnc(SceneObject& scene, const plat::SceneEvent& event);
    void willEnterSceneFnc(SceneObject& scene, const plat::SceneEvent& event);
    void willExitSceneFnc(SceneObject& scene, const plat::SceneEvent& event);
    void didExitSceneFnc(SceneObject& scene, const plat::SceneEvent& event);

    // The pop-up opened last (the global videoPopUpGroup), and the video shown in it.
    const plat::GroupPtr& videoPopUpGroup() const { return popUp_; }
    const plat::WebViewPtr& videoView() const { return webView_; }
    plat::TimerId figureTimer() const { return figureTimer_; }

  private:
    void create(plat::Group& view);
    void placeActivities(plat::Group& view);
    void placeSmallIcons(plat::Group& view);
    void openFlowChart(const plat::DisplayObject& icon);
    void openVideoPopUp();
    void playVideo(std::size_t choice);
    void closeVideo();
    void go(const char* identifier);

    App& app_;
    SceneInfo info_{.NAME = kName, .RES_DIR = "Images/Common/"};
    SceneObjectPtr scene_;
    plat::TimerId figureTimer_ = 0;
    plat::GroupPtr popUp_;
    plat::WebViewPtr webView_;
    plat::DisplayPtr videoShade_;
    plat::DisplayPtr videoCross_;
};

}  // namespace cpr

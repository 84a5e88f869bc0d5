// The trainee's history ("Scene.HistoryScene"), opened from the menu: the latest records newest
// first (date, activity, rate and mean depth or score, verdict), a trend of the last
// kTrendRuns meter runs (rate and mean depth over their guideline bands) and of the quiz
// scores over the pass mark, the CSV export with where it went, and clearing after a
// confirmation alert. Without records it says how to make the first. The home icon goes
// back to the menu; the back key is not handled, as on the other screens.
//
// The history is read once when the screen is built; only the newest kListedRecords are laid
// out, so that a full history opens as quickly as a short one.
#pragma once

#include <cstddef>
#include <string>

#include "app/core/App.hpp"
#include "app/history/History.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Text.hpp"

namespace cpr {

constexpr std::size_t kTrendRuns = 20;                      // meter runs (and quizzes) in the trend
constexpr std::size_t kListedRecords = 50;                  // rows of the list
constexpr double kTrendRateLow = 60, kTrendRateHigh = 160;  // per minute: the chart's scale
constexpr double kTrendDepthLow = 2, kTrendDepthHigh = 8;   // cm
constexpr double kGuidelineDepthMin = 5, kGuidelineDepthMax = 6;  // cm

class HistoryScene {
  public:
    static constexpr const char* kModuleName = "Scene/HistoryScene";
    static constexpr const char* kIdentifier = "Scene.HistoryScene";
    static constexpr const char* kName = "HistoryScene";

    explicit HistoryScene(App& app);
    const SceneObjectPtr& scene() const { return scene_; }

    void createSceneFnc(SceneObject& scene, const plat::SceneEvent& event);
    void willEnterSceneFnc(SceneObject& scene, const plat::SceneEvent& event);

    // What the screen shows, newest last.
    const HistoryList& shown() const { return list_; }
    // Writes the CSV; the screen says where, or that it failed.
    void exportCsv();
    // Asks first; "Clear" removes every record and shows the empty state.
    void askToClear();
    const std::string& exportMessage() const { return exportMessage_; }

  private:
    void build();
    void buildEmpty(plat::Group& view);
    void buildList(plat::Group& view, const plat::Rect& box);
    void buildTrends(plat::Group& view, const plat::Rect& box);
    void buildButtons(plat::Group& view);
    std::shared_ptr<plat::Text> label(plat::Group& parent, const std::string& text, double size,
                                      double x, double y, plat::TextAlign align, double width = 0);

    App& app_;
    SceneInfo info_{.NAME = kName, .RES_DIR = "Images/Common/"};
    SceneObjectPtr scene_;
    plat::GroupPtr view_;
    plat::GroupPtr content_;
    HistoryList list_;
    std::string exportMessage_;
    std::shared_ptr<plat::Text> exportText_;
};

}  // namespace cpr

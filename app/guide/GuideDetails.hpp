// The guide's step player: turns one step record into a display group, and plays the step-10
// beat sample.
//
// getGuideType dispatches on the step's type (13 types; any other gives no group) and returns
// a group centred on its origin with its pictures already looping. The sound button pauses the
// background music while the sample plays and resumes it when the sample ends, whether it
// played out or was stopped; stopAudioFnc stops a running sample (nothing otherwise).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/App.hpp"
#include "platform/core/Display.hpp"
#include "platform/media/Audio.hpp"

namespace plat {
class Sprite;
}

namespace cpr {

class GlobalFunction;
class GlowText;
class DisplayUtility;

// One animated picture: frames of width x height cut from a sheet left to right, then top to
// bottom; frames 1..numFrames loop forward, one cycle per `time` ms.
struct GuidePicture {
    std::string imagePath;
    std::string imageDesc;  // caption; empty for none
    int width = 300, height = 300;
    int numFrames = 1;
    double time = 1000.0;  // ms
    int contentWidth = 300, contentHeight = 300;
};

struct GuideScenario {
    std::string text;        // the situation
    std::string result;      // what to do in it
    std::string background;  // the panel image
};

struct GuideSoundButton {
    std::string imagePath;  // play icon
    std::string imageStop;  // stop icon
    std::string imageDesc;  // caption beside the button
};

struct GuideStep {
    int guideIndex = 0;                // 1..28
    int arrowIndex = 0;                // progress group 1..8
    double arrowWidth = 0.0;           // the bar's increment for this step's group, content units
    bool isNeedScaledForNext = false;  // not the first of its group
    bool isNeedScaledForBack = false;  // not the last of its group
    std::string guideType;
    std::string title;
    std::vector<GuidePicture> image;
    std::vector<std::string> indicatorImage;
    std::string condition;
    std::vector<std::string> text;
    std::string optional;
    std::string scenariosTitle;
    std::vector<GuideScenario> scenariosText;
    std::string scenariosStartText;
    std::string stepBg;
    std::string soundFile;
    std::vector<GuideSoundButton> soundImage;
};

// What getGuideType reads, filled from a step record.
struct GuideRenderInput {
    std::string guideType;
    std::vector<std::string> guideText;
    std::vector<std::string> guideIndicator;
    std::vector<GuidePicture> guideImage;
    std::string guideCondition;
    std::string guideOptional;
    std::string guideScenariosTitle;
    std::vector<GuideScenario> guideScenariosText;
    std::string guideScenariosStartText;
    int guideIndex = 0;
    std::vector<GuideSoundButton> guideSound;
    std::string guideScenariosBg;
    std::string guideSoundFile;

    static GuideRenderInput fromStep(const GuideStep& step);
};

class GuideDetails {
  public:
    static constexpr const char* kModuleName = "Modules/GuideDetails";
    explicit GuideDetails(App& app);

    static constexpr double kTitleSize = 14.0;
    static constexpr double kCaptionSize = 16.0;
    static constexpr double kArrowCycle = 1000.0;     // ms per pass of a moving arrow
    static constexpr double kRightArrowTravel = 1.6;  // arrow widths per pass
    // The part of the content area a step may fill sideways: between the page icons (a tenth
    // of the width each) with a small gap.
    static constexpr double kUsableWidth = 0.8;  // of the content width
    static constexpr double kUsableGap = 4.0;    // content units each side

    // The title as one centred glow text on the group's origin.
    plat::GroupPtr createTitleGroup(const std::string& title);
    // The step's content, centred on the origin; nullptr for a type that is not known.
    plat::GroupPtr getGuideType(const GuideRenderInput& input);
    // Stops the sample if one was started; its end notice then restores music and icons.
    void stopAudioFnc();

    // The channel of the last sample started (the global playMusic); none before the first.
    std::optional<int> playMusic() const { return playMusic_; }

  private:
    plat::GroupPtr renderText(const GuideRenderInput& in);
    plat::GroupPtr renderIndicator(const GuideRenderInput& in);
    plat::GroupPtr renderImage(const GuideRenderInput& in);
    plat::GroupPtr renderSpreadSheet(const GuideRenderInput& in);
    plat::GroupPtr renderScenarios(const GuideRenderInput& in);
    plat::GroupPtr renderStep(const GuideRenderInput& in);
    plat::GroupPtr renderInstruction(const GuideRenderInput& in);
    plat::GroupPtr renderSound(const GuideRenderInput& in);
    plat::GroupPtr renderDuplicate(const GuideRenderInput& in);
    plat::GroupPtr renderOptional(const GuideRenderInput& in);
    plat::GroupPtr renderIndicatorOptional(const GuideRenderInput& in);
    plat::GroupPtr renderExterior(const GuideRenderInput& in);
    plat::GroupPtr renderCloset(const GuideRenderInput& in);

    std::shared_ptr<plat::Sprite> picture(plat::Group& parent, const GuidePicture& record,
                                          double scale, double x, double y);
    // The pictures side by side, centred on the origin, each `scale` times its size and spaced
    // by its own width; how far the row reaches below the origin.
    // `gap` widens the spacing by as much, leaving room between the pictures.
    double pictureRow(plat::Group& parent, const std::vector<GuidePicture>& pictures, double scale,
                      double gap = 0.0);
    // A centred text whose top is at `top`, wrapped at `wrap` (0: the usable width).
    std::shared_ptr<GlowText> caption(plat::Group& parent, const std::string& text, double size,
                                      double x, double top, double wrap = 0.0);
    // The width a step may fill.
    double usableWidth() const;
    plat::DisplayPtr leftText(plat::Group& parent, const std::string& text, double size,
                              double left, double y, double wrap = 0.0, double box = 0.0);
    void headingWithRules(plat::Group& parent, const std::string& text, double size,
                          double rulesFactor, double y);
    plat::DisplayPtr indicatorImage(plat::Group& parent, const std::string& path, double width,
                                    double x, double y);
    void moveRight(const plat::DisplayPtr& arrow);
    void moveDown(const plat::DisplayPtr& arrow);
    void playSample(const plat::Sound& sound, const std::weak_ptr<plat::DisplayObject>& play,
                    const std::weak_ptr<plat::DisplayObject>& stop);

    App& app_;
    plat::Platform& platform_;
    GlobalFunction& text_;
    DisplayUtility& images_;
    std::optional<int> playMusic_;
    std::unordered_map<std::string, plat::Sound> samples_;  // by path
};

}  // namespace cpr

// The guide's step player: turns one step record into a display group, and plays the step-10
// beat sample.
//
// getGuideType dispatches on the step's type (13 types; any other gives no group) and returns
// a group centred on its origin with its pictures already looping. The sound button pauses the
// background music while the sample plays and resumes it when the sample ends, whether it
// played out or was stopped; stopAudioFnc stops a running sample (nothing otherwise).
#pragma once

#include <string>
#include <vector>

namespace cpr {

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
    std::string guideScenriosBg;
    std::string guideSoundFile;

    static GuideRenderInput fromStep(const GuideStep& step);
};

}  // namespace cpr

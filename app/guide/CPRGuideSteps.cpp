/*
 * Fills the guide's step table and answers what the scene asks of it while the user moves through
 * it. stepContents writes what is drawn on each step, and buildGuideSteps then adds what follows
 * from a step's position: number, group, title and bar increment. The bar flags set there are read
 * back by barWidthAfterStep, so the group sizes alone decide how the bar grows and shrinks. Adding
 * or moving a step means keeping the step count, the group sizes, the text keys and the step
 * numbers GuideDetails tests for in line with one another.
 */
#include "app/guide/CPRGuideSteps.hpp"

#include <array>
#include <utility>

namespace cpr {

namespace {

constexpr const char* kGuideDir = "Images/Guide/";
constexpr const char* kSoundDir = "Sounds/";

// Steps per progress group, in group order (1, 1, 1, 3, 6, 2, 7, 7 = 28).
constexpr std::array<int, kGuideGroupCount> kGroupSizes = {1, 1, 1, 3, 6, 2, 7, 7};

struct Frame {
    int width = 300;
    int height = 300;
    int sheetWidth = 0;  // 0: one frame width per frame
};

GuidePicture picture(const std::string& file, std::string caption, int frames, double time,
                     Frame frame = {}) {
    GuidePicture p;
    p.imagePath = kGuideDir + file;
    p.imageDesc = std::move(caption);
    p.width = frame.width;
    p.height = frame.height;
    p.numFrames = frames;
    p.time = time;
    // Two default frames give a sheet 600 wide. Step 7 has one frame of 490 on a sheet 980 wide,
    // so it has to pass the sheet width; computed from the frames it would come out as 490.
    p.contentWidth = frame.sheetWidth ? frame.sheetWidth : frame.width * frames;
    p.contentHeight = frame.height;
    return p;
}

std::string guide(const std::string& file) {
    return kGuideDir + file;
}

// Group, type and content of each step; titles and the progress fields are added after.
std::vector<GuideStep> stepContents(const TextLookup& t) {
    // Steps start out with default fields and set just what their renderer reads, so an unset
    // field counts as absent there: an empty stepBg, for example, makes the scenarios renderer
    // draw panels.
    std::vector<GuideStep> s(kGuideStepCount);
    auto at = [&s](int step) -> GuideStep& { return s[step - 1]; };

    // guideType must be a key of the renderer map in GuideDetails::getGuideType. Any other string
    // gives a step with a title and no content.
    at(1).guideType = "spreadSheet";
    at(1).image = {picture("sceneSafety.png", t("guide_content_1"), 2, 1000)};

    at(2).guideType = "indicator";
    at(2).image = {picture("callVictim.png", t("guide_content_2_1"), 2, 1000),
                   picture("tapShoulder.png", t("guide_content_2_2"), 2, 1000)};
    at(2).indicatorImage = {guide("rightArrow.png")};

    at(3).guideType = "image";
    at(3).condition = t("guide_text_3_1");
    at(3).image = {picture("askBystander.png", t("guide_content_3_1"), 2, 1000),
                   picture("lookForAED.png", t("guide_content_3_2"), 2, 1000)};

    at(4).guideType = "image";
    at(4).image = {picture("checkBreathing.png", t("guide_content_4_1"), 1, 1000)};

    at(5).guideType = "closet";
    at(5).text = {t("guide_text_5")};
    at(5).image = {picture("observeChest.png", "", 2, 1000),
                   picture("observeBreath.png", "", 2, 1000)};

    at(6).guideType = "scenarios";
    at(6).scenariosTitle = t("guide_text_6");
    for (int k = 1; k <= 3; ++k) {
        const std::string base = "guide_content_6_" + std::to_string(k);
        at(6).scenariosText.push_back({t(base + "_1"), t(base + "_2"), guide("scenariosBg.png")});
    }
    at(6).indicatorImage = {guide("downwardArrow.png")};

    at(7).guideType = "image";
    at(7).image = {picture("placeVictim.png", t("guide_content_7"), 1, 1000, {490, 276, 980})};

    at(8).guideType = "spreadSheet";
    at(8).image = {picture("chestCompression.png", t("guide_content_8"), 2, 800)};

    at(9).guideType = "image";
    at(9).image = {picture("straightenArms.png", t("guide_content_9_1"), 2, 800, {300, 320}),
                   picture("chestVertically.png", t("guide_content_9_2"), 2, 800, {300, 320})};

    at(10).guideType = "sound";
    at(10).image = {picture("chestFrequency.png", t("guide_content_10_2"), 2, 800)};
    // The explicit std::string is needed, since two C strings can't be joined with +. The finished
    // path is also the key under which renderSound keeps the loaded sample.
    at(10).soundFile = std::string(kSoundDir) + "110beatdemo.mp3";
    at(10).soundImage = {
        {guide("100beatSound.png"), guide("stopSound.png"), t("guide_content_10_1")}};

    at(11).guideType = "duplicate";
    at(11).text = {t("guide_content_11_1")};
    at(11).image = {picture("compress5-6cm.png", "", 2, 800),
                    picture("compress5-6cmPop.png", "", 1, 800, {155, 155})};

    at(12).guideType = "duplicate";
    at(12).text = {t("guide_content_12_1")};
    at(12).image = {picture("chestRecoil.png", "", 2, 800),
                    picture("chestRecoilPop.png", "", 1, 800, {155, 155})};

    at(13).guideType = "spreadSheet";
    at(13).image = {picture("headTiltChinLift.png", t("guide_content_13"), 2, 800)};

    at(14).guideType = "spreadSheet";
    at(14).image = {picture("jawThrust.png", t("guide_content_14"), 2, 800)};

    at(15).guideType = "image";
    at(15).image = {picture("pocketMask.png", t("guide_content_15"), 2, 1600)};

    at(16).guideType = "spreadSheet";
    at(16).image = {picture("pocketMaskPhoto.png", t("guide_content_16"), 2, 800),
                    picture("pocketMask.png", "", 2, 1600)};

    at(17).guideType = "image";
    at(17).image = {picture("pinchNose.png", t("guide_content_17"), 2, 800)};

    at(18).guideType = "image";
    at(18).image = {picture("watchChestRise.png", t("guide_content_18"), 2, 1000)};

    at(19).guideType = "optional";
    at(19).optional = t("guide_text_19_1");
    at(19).text = {t("guide_text_19_2")};
    at(19).image = {picture("headTiltChinLift.png", "", 2, 1000),
                    picture("jawThrust.png", "", 2, 1000)};

    at(20).guideType = "scenarios";
    at(20).scenariosTitle = t("guide_text_20_1");
    at(20).scenariosStartText = t("guide_text_20_2");
    for (int k = 1; k <= 4; ++k) {
        at(20).scenariosText.push_back({t("guide_content_20_" + std::to_string(k)), "", ""});
        at(20).indicatorImage.push_back(guide("stepArrow" + std::to_string(k) + ".png"));
    }
    // Setting stepBg is what switches renderScenarios from panels to the numbered list.
    at(20).stepBg = guide("stepBg.png");

    at(21).guideType = "indicator_optional";
    at(21).optional = t("guide_text_21_1");
    at(21).text = {t("guide_text_21_2")};
    // Four pictures leave three gaps: renderIndicatorOptional puts arrows in the first two and the
    // optional text in the last.
    at(21).image = {picture("headTiltChinLiftSmall.png", "", 2, 800),
                    picture("pinchNoseSmall.png", "", 2, 800),
                    picture("watchRiseSmall.png", "", 2, 800), picture("cprSmall.png", "", 2, 800)};
    at(21).indicatorImage = {guide("rightArrow.png")};

    at(22).guideType = "exterior";
    at(22).image = {picture("exterior1.png", "", 2, 800), picture("exterior2.png", "", 1, 800),
                    picture("exterior3.png", "", 2, 800)};

    at(23).guideType = "exterior";
    at(23).image = {picture("interior1.png", "", 2, 800), picture("interior2.png", "", 2, 800),
                    picture("interior3.png", "", 2, 800)};

    at(24).guideType = "step";
    at(24).text = {t("guide_text_24")};
    at(24).image = {picture("switchOnAED.png", "", 2, 800), picture("pad.png", "", 2, 800)};
    at(24).indicatorImage = {guide("rightArrow.png")};

    at(25).guideType = "closet";
    at(25).text = {t("guide_text_25")};
    at(25).image = {picture("cableConnector.png", "", 2, 800), picture("clear.png", "", 2, 800)};

    at(26).guideType = "step";
    at(26).text = {t("guide_text_26")};
    at(26).image = {picture("clear.png", "", 2, 800), picture("pressShock.png", "", 2, 800)};
    at(26).indicatorImage = {guide("rightArrow.png")};

    at(27).guideType = "instruction";
    at(27).scenariosTitle = t("guide_text_27");
    for (int k = 1; k <= 4; ++k)
        at(27).text.push_back(t("guide_content_27_" + std::to_string(k)));

    at(28).guideType = "instruction";
    at(28).scenariosTitle = t("guide_text_28");
    at(28).text = {t("guide_content_28_1"), t("guide_content_28_2")};
    return s;
}

}  // namespace

std::vector<GuideStep> buildGuideSteps(double contentWidth, const TextLookup& text) {
    std::vector<GuideStep> steps = stepContents(text);
    const double fullWidth = kGuideBarFullWidthShare * contentWidth;
    int index = 0;
    for (int group = 1; group <= kGuideGroupCount; ++group) {
        // index runs on across groups, so the sizes must add up to the length of steps: a larger
        // sum would write past its end, a smaller one would leave steps at the end without number
        // or title.
        const int size = kGroupSizes[group - 1];
        for (int k = 0; k < size; ++k, ++index) {
            GuideStep& step = steps[index];
            step.guideIndex = index + 1;
            step.arrowIndex = group;
            step.arrowWidth = fullWidth / size;
            // In group 4 (steps 4 to 6) these come out false, true, true for next and true, true,
            // false for back. A group of one step gets false for both.
            step.isNeedScaledForNext = k > 0;
            step.isNeedScaledForBack = k < size - 1;
            step.title = text("guide_title_" + std::to_string(index + 1));
        }
    }
    return steps;
}

double barWidthAfterStep(const std::vector<GuideStep>& steps, double currentWidth, int newStep,
                         bool forward) {
    const GuideStep& step = steps[newStep - 1];
    if (forward) {
        return step.isNeedScaledForNext ? currentWidth + step.arrowWidth : step.arrowWidth;
    }
    // The first group has one step, so its increment is the full width. With a content width of
    // 480 that is 46.08, and group 4's increment is 15.36: going back from step 7 gives 46.08 on
    // step 6, then 30.72 on step 5 and 15.36 on step 4.
    return step.isNeedScaledForBack ? currentWidth - step.arrowWidth : steps.front().arrowWidth;
}

int firstStepOfGroup(const std::vector<GuideStep>& steps, int group) {
    for (const GuideStep& step : steps) {
        // Steps are stored in ascending order, so the first match is the group's first step;
        // guideIndex is already 1-based. A group not in the table falls back to step 1.
        if (step.arrowIndex == group) return step.guideIndex;
    }
    return 1;
}

}  // namespace cpr

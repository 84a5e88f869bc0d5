/*
 * Builds the guide's step table at a fixed width and checks its grouping and titles, its scaling
 * flags, the progress bar's width while walking through it, and the pictures and sounds it names.
 * The tests share one builder whose text lookup hands back the key itself, so no language table is
 * involved. Steps and groups are numbered from one while the vector starts at zero, so step 4 is
 * steps[3] throughout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "TestPlatform.hpp"
#include "app/guide/CPRGuideSteps.hpp"

namespace cpr {
namespace {

constexpr double kWidth = 711.0;
// Width of the progress bar when full; the steps of a group divide it evenly among themselves.
constexpr double kFull = kGuideBarFullWidthShare * kWidth;

std::vector<GuideStep> keysAsTexts() {
    // The brackets mark a text as having gone through the lookup, so a title of "<guide_title_3>"
    // shows which key was asked for.
    return buildGuideSteps(kWidth, [](const std::string& key) { return "<" + key + ">"; });
}

TEST(GuideSteps, GroupsTypesAndTitlesFollowTheTable) {
    const auto steps = keysAsTexts();
    // Stops here on a wrong size, since the loop below indexes the vector without a bounds check.
    ASSERT_EQ(steps.size(), 28u);
    // Step number to group and type. Steps left out, such as 8 and 9, are not compared one by one.
    const std::map<int, std::pair<int, std::string>> expected = {
        {1, {1, "spreadSheet"}},  {2, {2, "indicator"}},
        {3, {3, "image"}},        {4, {4, "image"}},
        {5, {4, "closet"}},       {6, {4, "scenarios"}},
        {7, {5, "image"}},        {10, {5, "sound"}},
        {11, {5, "duplicate"}},   {12, {5, "duplicate"}},
        {13, {6, "spreadSheet"}}, {14, {6, "spreadSheet"}},
        {15, {7, "image"}},       {19, {7, "optional"}},
        {20, {7, "scenarios"}},   {21, {7, "indicator_optional"}},
        {22, {8, "exterior"}},    {24, {8, "step"}},
        {25, {8, "closet"}},      {27, {8, "instruction"}},
        {28, {8, "instruction"}},
    };
    for (const auto& [index, groupType] : expected) {
        const GuideStep& step = steps[index - 1];
        EXPECT_EQ(step.guideIndex, index);
        EXPECT_EQ(step.arrowIndex, groupType.first) << "step " << index;
        EXPECT_EQ(step.guideType, groupType.second) << "step " << index;
        EXPECT_EQ(step.title, "<guide_title_" + std::to_string(index) + ">");
    }
    std::set<std::string> types;
    for (const auto& step : steps)
        types.insert(step.guideType);
    EXPECT_EQ(types.size(), 12u);  // every type but "text" is used by some step
}

TEST(GuideSteps, ScalingFlagsMarkTheInnerStepsOfEachGroup) {
    const auto steps = keysAsTexts();
    // Group 4 is steps 4..6: first, middle, last.
    EXPECT_FALSE(steps[3].isNeedScaledForNext);
    EXPECT_TRUE(steps[3].isNeedScaledForBack);
    EXPECT_TRUE(steps[4].isNeedScaledForNext);
    EXPECT_TRUE(steps[4].isNeedScaledForBack);
    EXPECT_TRUE(steps[5].isNeedScaledForNext);
    EXPECT_FALSE(steps[5].isNeedScaledForBack);
    // A group of one step is both first and last.
    EXPECT_FALSE(steps[0].isNeedScaledForNext);
    EXPECT_FALSE(steps[0].isNeedScaledForBack);
    EXPECT_DOUBLE_EQ(steps[0].arrowWidth, kFull);
    // Step 7 opens group 5, which runs from 7 to 12, so its share is a sixth; step 22 opens group
    // 8, 22 to 28, so its share is a seventh.
    EXPECT_DOUBLE_EQ(steps[6].arrowWidth, kFull / 6);
    EXPECT_DOUBLE_EQ(steps[21].arrowWidth, kFull / 7);
}

// Walking the whole guide one step at a time, the bar stands at k/n of the full width on the
// k-th step of a group of n, forwards and backwards.
TEST(GuideSteps, BarWidthIsTheShareOfTheGroupWalkedThrough) {
    const auto steps = keysAsTexts();
    auto expectedWidth = [&](int step) {
        const GuideStep& s = steps[step - 1];
        const int first = firstStepOfGroup(steps, s.arrowIndex);
        // Step 9 is the third of group 5, so the bar stands at 3 * kFull / 6, half its full width.
        return (step - first + 1) * s.arrowWidth;
    };
    double width = steps[0].arrowWidth;
    for (int step = 2; step <= 28; ++step) {
        // The result is fed back in as the next starting width, so an error at one step would
        // carry into later ones.
        width = barWidthAfterStep(steps, width, step, true);
        EXPECT_NEAR(width, expectedWidth(step), 1e-9) << "forward onto step " << step;
    }
    // Starts one below the last step because the forward walk has left the width at that of step
    // 28.
    for (int step = 27; step >= 1; --step) {
        width = barWidthAfterStep(steps, width, step, false);
        EXPECT_NEAR(width, expectedWidth(step), 1e-9) << "back onto step " << step;
    }
}

TEST(GuideSteps, FirstStepsOfTheGroups) {
    const auto steps = keysAsTexts();
    const int firsts[] = {1, 2, 3, 4, 7, 13, 15, 22};
    for (int group = 1; group <= 8; ++group) {
        EXPECT_EQ(firstStepOfGroup(steps, group), firsts[group - 1]) << "group " << group;
    }
}

TEST(GuideSteps, PicturesMatchTheirSheets) {
    const auto steps = keysAsTexts();
    // Step 7's single frame is the left half of a two-frame-wide sheet.
    const GuidePicture& place = steps[6].image[0];
    EXPECT_EQ(place.numFrames, 1);
    EXPECT_EQ(place.width, 490);
    EXPECT_EQ(place.contentWidth, 980);
    EXPECT_EQ(steps[3].image[0].numFrames, 1);    // still
    EXPECT_EQ(steps[21].image[1].numFrames, 1);   // exterior2
    EXPECT_EQ(steps[15].image[1].imageDesc, "");  // step 16's second picture has no caption
    EXPECT_EQ(steps[14].image[0].time, 1600.0);
    // Every file named by the table is delivered with the app.
    const auto assets = testing_support::assetsDir();
    for (const auto& step : steps) {
        std::vector<std::string> files = step.indicatorImage;
        for (const auto& p : step.image)
            files.push_back(p.imagePath);
        for (const auto& s : step.scenariosText) {
            // Optional files join the list when named; a blank name would stand for the assets
            // folder itself, which exists.
            if (!s.background.empty()) files.push_back(s.background);
        }
        for (const auto& b : step.soundImage) {
            files.push_back(b.imagePath);
            files.push_back(b.imageStop);
        }
        if (!step.stepBg.empty()) files.push_back(step.stepBg);
        if (!step.soundFile.empty()) files.push_back(step.soundFile);
        for (const auto& f : files) {
            EXPECT_TRUE(std::filesystem::exists(assets / f)) << f << " of step " << step.guideIndex;
        }
    }
}

}  // namespace
}  // namespace cpr

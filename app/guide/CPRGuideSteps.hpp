// The teaching guide's step table: 28 steps in eight progress groups.
//
// Built once, when the guide scene's module loads; every text is looked up then, so the table
// keeps the language that was current at that moment. A key the language lacks gives "".
// Paths are relative to the resource directory ("Images/Guide/...", "Sounds/...").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/guide/GuideDetails.hpp"

namespace cpr {

inline constexpr int kGuideStepCount = 28;
inline constexpr int kGuideGroupCount = 8;
// The bar's full width as a share of the content width: 0.8 of one progress arrow (0.12 W).
inline constexpr double kGuideBarFullWidthShare = 0.096;

using TextLookup = std::function<std::string(const std::string& key)>;

// Steps in order; step k is at index k - 1. arrowWidth is in content units of a screen
// `contentWidth` wide.
std::vector<GuideStep> buildGuideSteps(double contentWidth, const TextLookup& text);

// The first step of progress group `group` (1..8).
int firstStepOfGroup(const std::vector<GuideStep>& steps, int group);

// The progress bar's width after one step forward (next) or back onto `newStep`: within a
// group it grows or shrinks by the group's increment, so on the k-th of n steps it stands at
// k/n of the full width; entering a group forward starts at one increment, backward at full.
double barWidthAfterStep(const std::vector<GuideStep>& steps, double currentWidth, int newStep,
                         bool forward);

}  // namespace cpr

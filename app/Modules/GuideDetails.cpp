/*
 * Copies from a step record the fields the renderer reads, by value, so the input stays valid
 * after the step is gone; the title, the arrow fields and the two scaling flags stay behind.
 */
#include "Modules/GuideDetails.hpp"

namespace cpr {

GuideRenderInput GuideRenderInput::fromStep(const GuideStep& step) {
    GuideRenderInput in;
    in.guideType = step.guideType;
    in.guideText = step.text;
    in.guideIndicator = step.indicatorImage;
    in.guideImage = step.image;
    in.guideCondition = step.condition;
    in.guideOptional = step.optional;
    in.guideScenariosTitle = step.scenariosTitle;
    in.guideScenariosText = step.scenariosText;
    in.guideScenariosStartText = step.scenariosStartText;
    in.guideIndex = step.guideIndex;
    in.guideSound = step.soundImage;
    in.guideScenriosBg = step.stepBg;
    in.guideSoundFile = step.soundFile;
    return in;
}

}  // namespace cpr

// A fresh headless app per test with the quest's modules and the language tables loaded, and
// touches that go through the real hit test.
#pragma once

#include <memory>
#include <vector>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/l10n/Localization.hpp"
#include "app/quest/QuestionDetails.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/Input.hpp"
#include "platform/media/Alerts.hpp"

struct QuestFixture {
    // The device's language tag chooses the tables ("en" unless given).
    explicit QuestFixture(const char* language = "en") : p(deviceIn(language)) {
        app = std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, plat::Table::make()});
        loc = &app->require<cpr::Localization>();
        details = &app->require<cpr::QuestionDetails>();
    }

    // A finger down and up at the centre of what the object shows on screen.
    void tap(const plat::DisplayObject& object) {
        plat::Rect b = object.contentBounds();
        tapAt((b.xMin + b.xMax) / 2.0, (b.yMin + b.yMax) / 2.0);
    }
    void tapAt(double x, double y) {
        auto& input = p->get<plat::Input>();
        input.dispatchTouch(plat::TouchPhase::Began, ++touchId, x, y);
        p->frame();
        input.dispatchTouch(plat::TouchPhase::Ended, touchId, x, y);
        p->frame();
    }
    // Taps option `index` (from 1) of a drawn question on its visible picture.
    void tapOption(const cpr::QuestionView& view, int index) {
        const cpr::OptionView& option = *view.options().at(static_cast<std::size_t>(index - 1));
        const plat::DisplayPtr& shown = option.choosingImage && option.choosingImage->isVisible
                                            ? option.choosingImage
                                            : option.answerImage;
        tap(*shown);
    }

    static plat::DeviceInfo deviceIn(const char* language) {
        plat::DeviceInfo device;
        plat::setLanguageTag(device, language);
        return device;
    }

    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;
    cpr::Localization* loc = nullptr;
    cpr::QuestionDetails* details = nullptr;
    std::uint64_t touchId = 0;
};

// Theme values of the app (APP_DEFAULT_SETTING): the two colours the screens read.
#pragma once

#include "app/core/App.hpp"
#include "platform/core/Display.hpp"

namespace cpr {

class AppDefaultSetting {
  public:
    static constexpr const char* kModuleName = "Global/AppDefaultSetting";
    explicit AppDefaultSetting(App&) {}

    const plat::Color DARK_THEME_BLUE{28.0f / 255.0f, 56.0f / 255.0f, 197.0f / 255.0f};
    const plat::Color LIGHT_BLUE_COLOR{0.4f, 178.0f / 255.0f, 1.0f};
};

}  // namespace cpr

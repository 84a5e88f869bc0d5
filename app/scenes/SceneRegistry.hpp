// Makes every scene of the app known to the scene manager by its identifier, so go-to-scene
// can load its module on first use. Each scene module contributes one registration line.
#pragma once

#include "app/core/App.hpp"

namespace cpr {

void registerScenes(App& app);

}  // namespace cpr

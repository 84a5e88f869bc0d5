#include "Scene/SceneRegistry.hpp"

namespace cpr {

void registerScenes(App& app) {
    (void)app;
    // One line a scene module, in the order of the scene table.
}

}  // namespace cpr

// A fresh headless platform and app per test, with the shared helpers loaded.
#pragma once

#include <memory>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/media/Snapshot.hpp"

struct UiFixture {
    explicit UiFixture(plat::DeviceInfo device = {}) : p(std::move(device)) {
        app = std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, plat::Table::make()});
        gf = &app->require<cpr::GlobalFunction>();
    }
    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;
    cpr::GlobalFunction* gf = nullptr;
};

// Writes a real PNG of the given pixel size into the temporary directory.
inline void writePng(plat::Platform& platform, const std::string& name, int width, int height) {
    plat::Raster raster(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raster.blend(x, y, {0.2f, 0.4f, 0.8f, 1.0f}, 1.0f);
    raster.savePng(platform.files().pathFor(name, plat::Directory::Temporary));
}

// A fresh headless app per test, on a device or in the simulator, with the shipped store
// settings given directly.
#pragma once

#include <memory>
#include <string>

#include "App.hpp"
#include "TestPlatform.hpp"
#include "platform/Value.hpp"

namespace measure_test {

inline plat::TablePtr shippedSettings() {
    return plat::Table::object({{"SAVE_DATA_DEFAULT_CIPHER", "aes-256-cbc"},
                                {"SAVE_DATA_DEFAULT_KEY", "9B1F6A2C5E07"},
                                {"SAVE_DATA_FALLBACK_KEY", "9B1F6A2C5E07"},
                                {"SAVE_DATA_SIMULATOR_NOT_ENCRYPT", true}});
}

// Sets the environment and platform only; the other fields keep DeviceInfo's defaults.
inline plat::DeviceInfo device(const std::string& environment,
                               const std::string& platform = "android") {
    plat::DeviceInfo info;
    info.environment = environment;
    info.platform = platform;
    return info;
}

// The order of the members matters: they are built as declared and destroyed in reverse. App's
// constructor takes *p, so the platform has to exist before the app, and it goes away only after
// the app has been destroyed. With app declared first, *p would be used before p was built.
struct AppFixture {
    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;
    explicit AppFixture(plat::DeviceInfo info = device("device"),
                        plat::TablePtr settings = shippedSettings())
        : p(std::move(info)),
          app(std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, std::move(settings)})) {}
    template <class M>
    M& get() {
        return app->require<M>();
    }
};

}  // namespace measure_test

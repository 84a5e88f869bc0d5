// A fresh headless app per test, on a device or in the simulator, with the shipped store
// settings given directly.
#pragma once

#include <memory>
#include <string>

#include "ShippedSettings.hpp"
#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "platform/core/Value.hpp"

namespace measure_test {

using testing_support::device;
using testing_support::shippedSettings;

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

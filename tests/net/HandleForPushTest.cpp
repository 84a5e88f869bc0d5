#include "app/net/HandleForPush.hpp"

#include <gtest/gtest.h>

#include "NetFixture.hpp"
#include "platform/media/Alerts.hpp"

namespace {

TEST(HandleForPush, APushMessageIsShownInAnAlertWithOneButton) {
    plat::DeviceInfo device;
    plat::setLanguageTag(device, "zh-Hant-HK");
    testing_support::TestPlatform tp(device);
    cpr::App app(*tp, cpr::AppOptions{{}, plat::Table::make()});
    auto& push = app.require<cpr::HandleForPush>();
    push.init();
    push.setUserId();
    push.DidReceiveRemoteNotification("Training tonight at 7");
    const auto& open = tp->get<plat::Alerts>().open();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].title, "訊息");
    EXPECT_EQ(open[0].message, "Training tonight at 7");
    EXPECT_EQ(open[0].buttons, std::vector<std::string>{"確定"});
}

}  // namespace

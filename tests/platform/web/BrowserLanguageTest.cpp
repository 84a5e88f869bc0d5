// The language a phone's browser gives, as the device tag the app chooses its texts by.
#include <gtest/gtest.h>

#include "platform/backends/web/BrowserLanguage.hpp"

namespace {

TEST(BrowserLanguage, TheFirstLanguageWithTheScriptOfChinese) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-US,en", "en-US"},
        {"en", "en"},
        {"zh-HK,zh,en", "zh-Hant-HK"},
        {"zh-TW", "zh-Hant-TW"},
        {"zh-mo", "zh-Hant-mo"},
        {"zh-CN,zh", "zh-Hans-CN"},
        {"zh-SG", "zh-Hans-SG"},
        {"zh", "zh-Hans"},
        {"zh-Hant-HK", "zh-Hant-HK"},
        {"zh-Hans", "zh-Hans"},
        {"ZH_hk", "zh-Hant-hk"},
        {" fr-FR , en", "fr-FR"},
        {"", "en-US"},
        {",en", "en-US"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(plat::web::deviceLanguageTag(given), expected) << given;
}

}  // namespace

// The voice of the spoken prompts follows the language the screens are in, and every prompt
// the meter speaks is delivered in every voice.
#include "app/l10n/SpokenPrompts.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "TestPlatform.hpp"
#include "app/l10n/Localization.hpp"
#include "platform/core/Value.hpp"
#include "platform/media/Audio.hpp"

namespace {

using cpr::Voice;
using testing_support::TestPlatform;

struct VoiceCase {
    const char* platform;
    const char* device;   // the device's language, as the platform reports it
    const char* screens;  // the table Localization chooses
    Voice voice;
};

void PrintTo(const VoiceCase& c, std::ostream* os) {
    *os << c.platform << " " << c.device;
}

class VoiceOfTheDevice : public ::testing::TestWithParam<VoiceCase> {};

// Through the real tables and the real choice of one: what the trainee reads is what they hear.
TEST_P(VoiceOfTheDevice, SpeaksTheLanguageTheScreensAreIn) {
    const VoiceCase& c = GetParam();
    plat::DeviceInfo device;
    device.platform = c.platform;
    plat::setLanguageTag(device, c.device);
    TestPlatform tp(device);
    cpr::App app(*tp, cpr::AppOptions{{}, plat::Table::make()});
    const auto& loc = app.require<cpr::Localization>();
    ASSERT_EQ(loc.getLocale(), c.screens) << c.device;
    EXPECT_EQ(cpr::voiceName(cpr::spokenVoice(loc)), cpr::voiceName(c.voice)) << c.device;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, VoiceOfTheDevice,
    ::testing::Values(
        VoiceCase{"linux", "en-US", "en", Voice::English},
        VoiceCase{"linux", "fr-FR", "en", Voice::English},
        // Cantonese on a phone set to Cantonese reads English screens: it hears English.
        VoiceCase{"linux", "yue-Hant-HK", "en", Voice::English},
        VoiceCase{"linux", "zh-HK", "zh-Hant", Voice::Cantonese},
        VoiceCase{"ios", "zh-Hant-HK", "zh-Hant", Voice::Cantonese},
        VoiceCase{"ios", "zh-Hant-MO", "zh-Hant", Voice::Cantonese},
        VoiceCase{"android", "zh_MO", "zh-Hant", Voice::Cantonese},
        VoiceCase{"android", "zh_HK_#Hant", "zh-Hant", Voice::Cantonese},
        VoiceCase{"ios", "zh-Hant-TW", "zh-Hant", Voice::Mandarin},
        VoiceCase{"android", "zh_TW", "zh-Hant", Voice::Mandarin},
        VoiceCase{"linux", "zh-Hant", "zh-Hant", Voice::Mandarin},
        VoiceCase{"linux", "zh", "zh-Hant", Voice::Mandarin},
        // The tables give mainland China the Traditional texts; it still hears Mandarin.
        VoiceCase{"linux", "zh-CN", "zh-Hant", Voice::Mandarin},
        VoiceCase{"ios", "zh-Hans-CN", "zh-Hans", Voice::Mandarin},
        VoiceCase{"ios", "zh-Hans-SG", "zh-Hans", Voice::Mandarin},
        // Simplified screens speak Mandarin even in Hong Kong.
        VoiceCase{"ios", "zh-Hans-HK", "zh-Hans", Voice::Mandarin}),
    [](const auto& info) {
        std::string name = std::string(info.param.platform) + "_" + info.param.device;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// For Traditional Chinese the region decides, in any case of letters; the script is no region.
TEST(SpokenVoice, TraditionalChineseTakesTheRegionOfTheTag) {
    EXPECT_EQ(cpr::voiceFor("zh-Hant", "zh-hk"), Voice::Cantonese);
    EXPECT_EQ(cpr::voiceFor("ZH-HANT", "zh-Hant-HK"), Voice::Cantonese);
    EXPECT_EQ(cpr::voiceFor("zh-Hant", "zh-Hant"), Voice::Mandarin);
    EXPECT_EQ(cpr::voiceFor("zh-Hant", ""), Voice::Mandarin);
    EXPECT_EQ(cpr::voiceFor("zh-hans", "zh-HK"), Voice::Mandarin);
    EXPECT_EQ(cpr::voiceFor("en", "zh-HK"), Voice::English);
    EXPECT_EQ(cpr::voiceFor("", "zh-HK"), Voice::English);
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> manifestSounds() {
    std::set<std::string> sounds;
    auto manifest =
        plat::fromJson(readAll(std::string(CPR_SOURCE_DIR) + "/tools/assets/manifest.json"));
    if (!manifest || !manifest->isTable()) return sounds;
    for (const auto& [area, list] : manifest->asTable()->entries()) {
        if (!list.isTable()) continue;
        for (const auto& record : list.asTable()->items()) {
            const std::string path = record["path"].toString();
            if (path.ends_with(".mp3")) sounds.insert(path);
        }
    }
    return sounds;
}

// The file name the generator gives a prompt in a voice: the English name with the voice
// after an underscore.
std::string generatedName(std::string_view english, Voice voice) {
    if (voice == Voice::English) return std::string(english);
    const std::size_t dot = english.rfind('.');
    return std::string(english.substr(0, dot)) + "_" + std::string(cpr::voiceName(voice)) +
           std::string(english.substr(dot));
}

TEST(SpokenPrompts, EveryPromptComesInEveryVoiceAsAListedSoundOfItsOwn) {
    const std::set<std::string> listed = manifestSounds();
    ASSERT_FALSE(listed.empty());
    const auto assets = testing_support::assetsDir();
    ASSERT_EQ(std::size(cpr::kSpokenPrompts), 12u);  // ten announcements, two reminders
    std::set<std::string> files;
    for (const cpr::SpokenPrompt& prompt : cpr::kSpokenPrompts) {
        std::map<std::string, std::string> bytes;  // content -> voice, one each
        for (Voice voice : cpr::kVoices) {
            const std::string file(cpr::spokenPromptFile(prompt.english, voice));
            SCOPED_TRACE(file);
            EXPECT_EQ(file, generatedName(prompt.english, voice));
            EXPECT_TRUE(listed.count(file)) << "not in the asset manifest";
            const auto ms = plat::soundFileDuration(assets / file);
            ASSERT_TRUE(ms) << "missing or not sound";
            EXPECT_GT(*ms, 500);
            EXPECT_LT(*ms, 8000);
            // A voice that is a copy of another speaks the wrong language.
            EXPECT_TRUE(bytes.emplace(readAll(assets / file), file).second);
            files.insert(file);
        }
    }
    // And every voiced file that ships is a prompt the app can pick.
    for (const std::string& sound : listed) {
        if (sound.ends_with("_yue.mp3") || sound.ends_with("_cmn.mp3")) {
            EXPECT_TRUE(files.count(sound)) << sound << " is no spoken prompt";
        }
    }
    // A sound without words is the same in every voice.
    for (Voice voice : cpr::kVoices)
        EXPECT_EQ(cpr::spokenPromptFile("Sounds/beat.mp3", voice), "Sounds/beat.mp3");
}

}  // namespace

// The spoken prompts in the trainee's language.
//
// The meter's announcements and reminders are recorded in three voices: English under the
// names the meter plays ("Sounds/30sec_pass.mp3"), Cantonese and Mandarin beside them with the
// voice after an underscore ("Sounds/30sec_pass_yue.mp3", "..._cmn.mp3"). The voice follows
// the screen language, so nobody hears one language while reading another: English texts
// speak English, Simplified Chinese speaks Mandarin, and Traditional Chinese speaks Cantonese
// where it is the spoken language (Hong Kong and Macau) and Mandarin elsewhere (Taiwan). The
// tables cannot tell Hong Kong from Taiwan (both read "zh-Hant"), so the device's region
// decides between the two.
#pragma once

#include <string_view>

namespace cpr {

class Localization;

enum class Voice { English, Cantonese, Mandarin };
inline constexpr Voice kVoices[] = {Voice::English, Voice::Cantonese, Voice::Mandarin};

// The voice for the screen language `fullName` (a full name of the language list, "zh-Hant")
// on a device whose language tag is `deviceLanguage` ("zh-Hant-HK", "zh-HK", "zh-HK-#Hant").
Voice voiceFor(std::string_view fullName, std::string_view deviceLanguage);
// The voice for the language Localization chose from the device's.
Voice spokenVoice(const Localization& localization);
// For logs and test names: "en", "yue", "cmn".
std::string_view voiceName(Voice voice);

// Every spoken prompt, by the file the meter names, with its file in each voice.
struct SpokenPrompt {
    std::string_view english;
    std::string_view cantonese;
    std::string_view mandarin;
};
inline constexpr SpokenPrompt kSpokenPrompts[] = {
    {"Sounds/30sec_pass.mp3", "Sounds/30sec_pass_yue.mp3", "Sounds/30sec_pass_cmn.mp3"},
    {"Sounds/1min_pass.mp3", "Sounds/1min_pass_yue.mp3", "Sounds/1min_pass_cmn.mp3"},
    {"Sounds/1_5min_pass.mp3", "Sounds/1_5min_pass_yue.mp3", "Sounds/1_5min_pass_cmn.mp3"},
    {"Sounds/2min_pass.mp3", "Sounds/2min_pass_yue.mp3", "Sounds/2min_pass_cmn.mp3"},
    {"Sounds/2_5min_pass.mp3", "Sounds/2_5min_pass_yue.mp3", "Sounds/2_5min_pass_cmn.mp3"},
    {"Sounds/3min_pass.mp3", "Sounds/3min_pass_yue.mp3", "Sounds/3min_pass_cmn.mp3"},
    {"Sounds/3_5min_pass.mp3", "Sounds/3_5min_pass_yue.mp3", "Sounds/3_5min_pass_cmn.mp3"},
    {"Sounds/4min_pass.mp3", "Sounds/4min_pass_yue.mp3", "Sounds/4min_pass_cmn.mp3"},
    {"Sounds/4_5min_pass.mp3", "Sounds/4_5min_pass_yue.mp3", "Sounds/4_5min_pass_cmn.mp3"},
    {"Sounds/5min_pass.mp3", "Sounds/5min_pass_yue.mp3", "Sounds/5min_pass_cmn.mp3"},
    {"Sounds/incorrect_freq.mp3", "Sounds/incorrect_freq_yue.mp3", "Sounds/incorrect_freq_cmn.mp3"},
    {"Sounds/incorrect_depth.mp3", "Sounds/incorrect_depth_yue.mp3",
     "Sounds/incorrect_depth_cmn.mp3"},
};

// The file of the prompt the meter names `english` in `voice`; `english` itself for a sound
// that speaks no words (the beat).
std::string_view spokenPromptFile(std::string_view english, Voice voice);

}  // namespace cpr

/*
 * Chooses a recorded voice by comparing the subtags of the screen language and, for Chinese other
 * than "Hans", those of the device's language tag, then maps a prompt's English file name to that
 * voice's file. Comparisons ignore the case of letters in tags but not in file names, and nothing
 * is stored between calls.
 */
#include "app/l10n/SpokenPrompts.hpp"

#include <cctype>
#include <string>

#include "app/l10n/Localization.hpp"

namespace cpr {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The subtags of a language tag, at "-" or "_" (Android's form).
template <typename F>
void eachSubtag(std::string_view tag, F&& f) {
    std::size_t start = 0;
    // The test is <= so that an empty tag still yields one empty first subtag. At the last subtag
    // `end` is the tag's size, and `start` then moves past it, which ends the loop.
    while (start <= tag.size()) {
        std::size_t end = tag.find_first_of("-_", start);
        if (end == std::string_view::npos) end = tag.size();
        f(tag.substr(start, end - start), start == 0);
        start = end + 1;
    }
}

// A region subtag: two letters or three digits after the language (the script has four).
bool isRegion(std::string_view subtag) {
    std::size_t letters = 0, digits = 0;
    for (char c : subtag) {
        letters += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
        digits += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    return (subtag.size() == 2 && letters == 2) || (subtag.size() == 3 && digits == 3);
}

}  // namespace

Voice voiceFor(std::string_view fullName, std::string_view deviceLanguage) {
    std::string_view language, script;
    eachSubtag(fullName, [&](std::string_view subtag, bool first) {
        if (first) {
            language = subtag;
        } else if (subtag.size() == 4) {
            script = subtag;
        }
    });
    // An empty name, as getLocale gives before a language is chosen, also ends here.
    if (!sameLetters(language, "zh")) return Voice::English;
    if (sameLetters(script, "Hans")) return Voice::Mandarin;
    bool cantonese = false;
    bool regionSeen = false;
    eachSubtag(deviceLanguage, [&](std::string_view subtag, bool first) {
        if (first) {
            cantonese = sameLetters(subtag, "yue");
        } else if (!regionSeen && isRegion(subtag)) {
            // Only the first region counts: in "zh-Hant-HK", "Hant" is no region, and "HK" then
            // gives Cantonese. A "yue" language stays Cantonese whatever the region.
            regionSeen = true;
            cantonese = cantonese || sameLetters(subtag, "HK") || sameLetters(subtag, "MO");
        }
    });
    return cantonese ? Voice::Cantonese : Voice::Mandarin;
}

Voice spokenVoice(const Localization& localization) {
    return voiceFor(localization.getLocale(), localization.getSystemLocale());
}

std::string_view voiceName(Voice voice) {
    switch (voice) {
        case Voice::English:
            return "en";
        case Voice::Cantonese:
            return "yue";
        case Voice::Mandarin:
            return "cmn";
    }
    return "en";
}

std::string_view spokenPromptFile(std::string_view english, Voice voice) {
    for (const SpokenPrompt& prompt : kSpokenPrompts) {
        if (prompt.english != english) continue;
        switch (voice) {
            case Voice::English:
                return prompt.english;
            case Voice::Cantonese:
                return prompt.cantonese;
            case Voice::Mandarin:
                return prompt.mandarin;
        }
    }
    // No table entry matched, so the caller's own view comes back; unlike the table's names, it
    // lasts only as long as the caller's text.
    return english;
}

}  // namespace cpr

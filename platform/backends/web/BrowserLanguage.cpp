/*
 * Takes the first entry of the comma-joined list, strips its white space, splits it into subtags
 * and joins them again with hyphens, adding a script to a Chinese tag that has none. Only the
 * language subtag is lowercased; the others keep the case they came in.
 */
#include "platform/backends/web/BrowserLanguage.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace plat::web {

namespace {

constexpr const char* kFallback = "en-US";
const char* const kTraditionalRegions[] = {"TW", "HK", "MO"};

std::vector<std::string> subtags(const std::string& tag) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= tag.size()) {
        std::size_t dash = tag.find_first_of("-_", start);
        if (dash == std::string::npos) dash = tag.size();
        // Empty pieces are dropped, so "" or "-" yields no parts and the caller returns kFallback.
        if (dash > start) parts.push_back(tag.substr(start, dash - start));
        start = dash + 1;
    }
    return parts;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

std::string deviceLanguageTag(const std::string& browserLanguages) {
    std::string first = browserLanguages.substr(0, browserLanguages.find(','));
    first.erase(
        std::remove_if(first.begin(), first.end(), [](unsigned char c) { return std::isspace(c); }),
        first.end());
    std::vector<std::string> parts = subtags(first);
    if (parts.empty()) return kFallback;
    parts[0] = lower(parts[0]);
    if (parts[0] == "zh") {
        // A second subtag of four characters counts as the script, so "zh-Hant-HK" passes
        // unchanged. "zh_hk" has none: its region is compared as "HK" and the result is
        // "zh-Hant-hk". A bare "zh" has an empty region and becomes "zh-Hans".
        bool scripted = parts.size() > 1 && parts[1].size() == 4;
        if (!scripted) {
            std::string region = parts.size() > 1 ? upper(parts[1]) : "";
            bool traditional =
                std::find(std::begin(kTraditionalRegions), std::end(kTraditionalRegions), region) !=
                std::end(kTraditionalRegions);
            parts.insert(parts.begin() + 1, traditional ? "Hant" : "Hans");
        }
    }
    std::string tag;
    for (const std::string& part : parts)
        tag += (tag.empty() ? "" : "-") + part;
    return tag;
}

}  // namespace plat::web

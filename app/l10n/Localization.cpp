/*
 * Loads the language list and its tables, picks the listed language that best fits the device, and
 * answers text lookups from that language's table. Both ways of loading empty the tables and the
 * locale list, fill the tables, build the locale list and then select; the order matters, as an
 * entry needs its table and the selection needs the entries. Lookups in the current language use
 * the lower-case name that setLocale stores, the same form that keys the tables.
 */
#include "app/l10n/Localization.hpp"

#include <algorithm>
#include <cctype>

#include "app/store/ModuleUtility.hpp"

namespace cpr {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits at "-" in lower case: "zh-Hant-HK" gives "zh", "hant", "hk". An empty tag still gives one
// empty part, so callers may take front() without a check.
std::vector<std::string> subtags(std::string_view tag) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = tag.find('-', start);
        parts.push_back(lower(tag.substr(start, dash - start)));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    return parts;
}

}  // namespace

Localization::Localization(App& app) : app_(app) {
    loadLocalizationData();
}

Result<plat::Value> Localization::loadModule(std::string_view name) const {
    using R = Result<plat::Value>;
    if (!app_.require<ModuleUtility>().checkModuleExist(name)) {
        return R::failure(Fault::NotFound, "no module " + std::string(name));
    }
    std::optional<std::string> text =
        app_.platform().files().read(std::string(name) + ".json", plat::Directory::Resource);
    if (!text) return R::failure(Fault::NotFound, "cannot read " + std::string(name));
    std::optional<plat::Value> table = plat::fromJson(*text);
    if (!table) return R::failure(Fault::Invalid, std::string(name) + " is no JSON");
    return std::move(*table);
}

void Localization::loadLocalizationData() {
    tables_.clear();
    locales_.clear();
    Result<plat::Value> setting = loadModule(kLanguageListModule);
    plat::Value list = setting ? (*setting)["supportedLanguage"] : plat::Value();
    // Without a usable list both containers stay empty, and getLoc answers false until another
    // load succeeds.
    if (!list.isTable()) return;
    std::vector<std::string> languages;
    for (const plat::Value& fullName : list.asTable()->items()) {
        if (!fullName.isString()) continue;
        languages.push_back(fullName.asString());
        // A table that fails to load is passed over without an error; its name stays in
        // `languages`, and buildLocaleEntries drops it.
        if (Result<plat::Value> table =
                loadModule(std::string(kLanguageModulePrefix) + fullName.asString())) {
            tables_[lower(fullName.asString())] = *table;
        }
    }
    buildLocaleEntries(languages);
    setToSystemLocale();
}

void Localization::loadLocalizationData(
    const std::vector<std::string>& languages,
    const std::vector<std::pair<std::string, plat::Value>>& tables) {
    tables_.clear();
    locales_.clear();
    for (const auto& [name, table] : tables)
        tables_[lower(name)] = table;
    buildLocaleEntries(languages);
    setToSystemLocale();
}

void Localization::buildLocaleEntries(const std::vector<std::string>& languages) {
    for (const std::string& fullName : languages) {
        // Keeps the rule that each entry in locales_ has a table, which the at() in
        // getSupportedLocaleName relies on.
        if (!tables_.count(lower(fullName))) continue;
        std::vector<std::string> parts = subtags(fullName);
        LocaleEntry entry{fullName, parts.front(), {}};
        entry.tags.insert(parts.begin() + 1, parts.end());
        locales_.push_back(std::move(entry));
    }
}

std::string Localization::getSystemLocale() const {
    const plat::DeviceInfo& device = app_.platform().device();
    if (!device.isAndroid()) return device.preferredLanguage;
    std::string tag = device.locale;
    // subtags() splits at "-" only, so "zh_HK" must become "zh-HK" for its region to be seen.
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

// Among entries of the requested language, one that holds every requested subtag wins at once;
// otherwise the score is 1 plus the subtags found, and a tie keeps the earlier entry. For
// "zh-Hant-HK", "zh-Hant" scores 2 and "zh-Hans" 1. When no entry has the language, the first
// listed one is chosen.
plat::Value Localization::setLocale(std::optional<std::string_view> request) {
    if (locales_.empty()) return false;
    const std::string wanted = request ? std::string(*request) : getSystemLocale();
    if (!current_.empty() && lower(wanted) == currentLower_) return current_;

    const std::vector<std::string> parts = subtags(wanted);
    const LocaleEntry* best = &locales_.front();
    int bestScore = 0;
    for (const LocaleEntry& entry : locales_) {
        if (entry.language != parts.front()) continue;
        int score = 1;
        bool full = true;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (entry.tags.count(parts[i])) {
                ++score;
            } else {
                full = false;
            }
        }
        // A bare "zh" has no further subtags to miss, so the first Chinese entry in the list is
        // taken here.
        if (full) {
            best = &entry;
            break;
        }
        if (score > bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    current_ = best->fullName;
    currentLower_ = lower(current_);
    return current_;
}

plat::Value Localization::lookup(const plat::Value& table, std::string_view key,
                                 std::optional<std::size_t> subKey) {
    plat::Value entry = table["list"][key];
    // A sub-key applies only to a list; for a text entry it is ignored and the whole text comes
    // back.
    if (entry.isTable() && subKey) {
        // Tables count their elements from 1.
        plat::Value element = entry[*subKey + 1];
        return element.isNil() ? plat::Value("") : element;
    }
    return entry.isNil() ? plat::Value("") : entry;
}

plat::Value Localization::getLoc(std::string_view key, std::optional<std::size_t> subKey) const {
    auto it = tables_.find(currentLower_);
    if (locales_.empty() || it == tables_.end()) return false;
    return lookup(it->second, key, subKey);
}

plat::Value Localization::getLocWithLocale(std::string_view language, std::string_view key,
                                           std::optional<std::size_t> subKey) const {
    auto it = tables_.find(std::string(language));
    if (it == tables_.end()) return false;
    return lookup(it->second, key, subKey);
}

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The length test keeps a "{" at the very end from reading past the pattern; it is copied
        // as it stands. Inserted values are not scanned again, and surplus ones are ignored. "{}
        // of {}" with the single value "3" gives "3 of ".
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            if (next != values.end()) out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string Localization::text(std::string_view key) const {
    plat::Value entry = getLoc(key);
    return entry.isString() ? entry.asString() : std::string();
}

std::vector<std::string> Localization::getSupportedLocale() const {
    std::vector<std::string> names;
    for (const LocaleEntry& entry : locales_)
        names.push_back(entry.fullName);
    return names;
}

std::vector<std::string> Localization::getSupportedLocaleName() const {
    std::vector<std::string> names;
    for (const LocaleEntry& entry : locales_) {
        names.push_back(tables_.at(lower(entry.fullName))["name"].toString());
    }
    return names;
}

}  // namespace cpr

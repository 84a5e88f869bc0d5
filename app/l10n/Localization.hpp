// The language tables and the lookup of screen texts.
//
// Three tables (Localization/en, zh-Hant, zh-Hans) are data modules delivered with the app,
// listed in order by Localization/Setting and found through checkModuleExist. The language is
// chosen once, from the device's language, when the module loads; nothing changes it later.
// A key the current table lacks yields the empty text: there is no fallback to another
// language. Lookups answer false while no table is loaded.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/App.hpp"
#include "app/core/Result.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

constexpr std::string_view kLanguageModulePrefix = "Localization/";
constexpr std::string_view kLanguageListModule = "Localization/Setting";

// A table text with "{}" places filled in order by `values`; places beyond the values stay
// empty, so a table that names fewer places than the screen gives still reads.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> values);

class Localization {
  public:
    static constexpr const char* kModuleName = "System/Localization";
    explicit Localization(App& app);

    // Loads the delivered tables and selects the device's language.
    void loadLocalizationData();
    // Loads the given tables (full name -> {name, list}) in the order of `languages`.
    void loadLocalizationData(const std::vector<std::string>& languages,
                              const std::vector<std::pair<std::string, plat::Value>>& tables);

    // The entry of the key in the current language: a text, a list, or the list's element
    // at the sub-key (counted from 0); "" when missing; false when no language is loaded.
    plat::Value getLoc(std::string_view key, std::optional<std::size_t> subKey = {}) const;
    plat::Value getLocWithLocale(std::string_view language, std::string_view key,
                                 std::optional<std::size_t> subKey = {}) const;
    // getLoc as a text for screens: "" for anything that is not a text.
    std::string text(std::string_view key) const;

    // The best listed language for the request (the device's language when absent); its
    // full name, or false when no language is loaded.
    plat::Value setLocale(std::optional<std::string_view> request = {});
    plat::Value setToSystemLocale() { return setLocale(); }
    const std::string& getLocale() const { return current_; }
    std::string getSystemLocale() const;
    std::vector<std::string> getSupportedLocale() const;
    std::vector<std::string> getSupportedLocaleName() const;

  private:
    struct LocaleEntry {
        std::string fullName;
        std::string language;
        std::unordered_set<std::string> tags;
    };

    Result<plat::Value> loadModule(std::string_view name) const;
    void buildLocaleEntries(const std::vector<std::string>& languages);
    static plat::Value lookup(const plat::Value& table, std::string_view key,
                              std::optional<std::size_t> subKey);

    App& app_;
    std::unordered_map<std::string, plat::Value> tables_;  // by lower-case full name
    std::vector<LocaleEntry> locales_;
    std::string current_;
    std::string currentLower_;
};

}  // namespace cpr

// Deployment settings: the globals read from the settings file delivered with the app, and
// the environment-dependent settings derived from them once, at the end of loading.
//
// A setting is unset when the file gives it no value (absent or null); false and the empty
// text are values. Nothing here changes after start-up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/core/App.hpp"
#include "app/core/Result.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

constexpr std::string_view kSettingsFileName = "GeneralSetting.json";
constexpr std::string_view kErrorReportPath = "/ErrorLogFromApp/ReportError.php";
// Used when the settings name no report host: a reserved name that resolves nowhere.
constexpr std::string_view kFallbackErrorReportHost = "https://errors.cpr-trainer.invalid";

class GeneralSetting {
  public:
    static constexpr const char* kModuleName = "GeneralSetting";
    explicit GeneralSetting(App& app);
    // Settings given as a table (tests); the derivation runs on them as on the file's.
    explicit GeneralSetting(plat::TablePtr settings);

    // The global of that name; nothing when unset.
    plat::Value get(std::string_view name) const { return globals_->get(name); }
    bool isSet(std::string_view name) const { return globals_->has(name); }
    std::string text(std::string_view name, std::string_view fallback = "") const;
    const plat::TablePtr& globals() const { return globals_; }
    // Whether the settings came from their file (or were given): NotFound when the file could
    // not be read, Invalid when it is no JSON object of settings. The app then refuses to start.
    Result<void> fileLoad() const;

    // The error-report endpoint: the report host followed by kErrorReportPath.
    std::string errorReportEndpoint() const;
    // Whether a page link may drive the app with a script (the browser's ?script=): only when
    // ALLOW_SCRIPTED_RUNS is true, or, when it is unset, in a build whose debug output is on
    // (UAT and test builds; a production build's environment turns it off).
    bool scriptedRunsAllowed() const;

    // The settings a file holds, as read at start: NotFound when it cannot be read, Invalid
    // when it is no JSON object of settings; the message names the file.
    static Result<plat::TablePtr> readFile(const std::filesystem::path& path);

  private:
    void loadFile(App& app);

    plat::TablePtr globals_;
    bool loadedFromFile_ = false;
    Error loadError_;
};

// The request handlers' own debug switch, which the table dumps of print_r follow too:
// NETWORK_DEBUG_STATUS when it is a boolean, else on.
bool networkDebugStatus(const GeneralSetting& settings);

// Derives defaultEnvSetting, APP_DISPLAY_VERSION, SERVER_API_BASE_LIST and the unset
// environment settings in `globals`; `endpoint` is the error-report endpoint.
void GeneralSettingExecFunction(plat::Table& globals, const std::string& endpoint);

}  // namespace cpr

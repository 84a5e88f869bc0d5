/*
 * Builds the app's settings table and derives the values that depend on the server environment.
 * The constructors take a copy of a given table or read a JSON file, then run the derivation once
 * over the result, so later reads see the finished values. A file that cannot be used leaves an
 * empty table, which is still derived, and the error is kept for fileLoad. The readers at the end
 * check a value's type and fall back when it does not fit.
 */
#include "app/core/GeneralSetting.hpp"

#include <cctype>

#include "platform/core/Files.hpp"

namespace cpr {

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast matters: toupper is undefined for a negative char, which bytes above 127 are where
    // char is signed.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

plat::TablePtr environmentEntry(bool debug, bool report, const char* suffix,
                                const std::string& endpoint) {
    // Order as the derivation visits it.
    return plat::Table::object({
        {"GLOBAL_DEBUG_STATUS", debug},
        {"REPORT_ERROR_LOG", report},
        {"REPORT_SIMULATOR_ERROR", false},
        {"ERROR_REPORT_URL", endpoint},
        {"APP_VERSION_SUFFIX", suffix},
    });
}

// Finds the environment's entry by its full name, ignoring case, or else by the three-letter key.
// With "uat2", an entry "UAT2" wins over "UAT" wherever it stands; without it, the first "UAT" is
// used.
void chooseApiBaseList(plat::Table& globals, const std::string& envKey) {
    auto list = plat::Table::make();
    plat::Value environment = globals.get("SERVER_ENVIRONMENT");
    plat::Value listSetting = globals.get("SERVER_API_BASE_LIST_SETTING");
    if (environment.isString() && listSetting.isTable()) {
        const std::string wanted = upper(environment.asString());
        plat::Value chosen, fallback;
        for (const auto& [name, entry] : listSetting.asTable()->entries()) {
            const std::string key = upper(name);
            if (key == wanted) {
                chosen = entry;
                break;
            }
            if (key == envKey && fallback.isNil()) fallback = entry;
        }
        if (chosen.isNil()) chosen = fallback;
        if (chosen.isTable()) {
            for (const auto& [name, address] : chosen.asTable()->entries())
                list->set(name, address);
        }
    }
    // Set even when nothing matched, so readers find an empty table and not a missing one.
    globals.set("SERVER_API_BASE_LIST", list);
}

}  // namespace

void GeneralSettingExecFunction(plat::Table& globals, const std::string& endpoint) {
    const plat::TablePtr environments = plat::Table::object({
        {"UAT", environmentEntry(true, false, " UAT", endpoint)},
        {"PRD", environmentEntry(false, true, "", endpoint)},
        {"default", environmentEntry(true, true, " Unknown", endpoint)},
    });

    std::string envKey;
    plat::Value environment = globals.get("SERVER_ENVIRONMENT");
    // Three letters decide: "uat-east" gives UAT and "prd2" gives PRD, while "pr" matches nothing
    // and takes the default entry.
    if (environment.isString()) envKey = upper(environment.asString().substr(0, 3));
    plat::Value selected = envKey.empty() ? plat::Value() : environments->get(envKey);
    if (!selected.isTable()) selected = environments->get("default");
    globals.set("defaultEnvSetting", selected);

    for (const auto& [name, value] : selected.asTable()->entries()) {
        // A value from the deployment settings wins; the environment fills the gaps.
        if (!globals.has(name)) globals.set(name, value);
    }

    // Must follow the loop, which may have supplied the suffix: version "1.2" becomes "1.2 UAT"
    // under UAT and stays "1.2" under PRD.
    globals.set("APP_DISPLAY_VERSION", globals.get("APP_VERSION").toString() +
                                           globals.get("APP_VERSION_SUFFIX").toString());
    globals.remove("APP_VERSION_SUFFIX");

    chooseApiBaseList(globals, envKey);

    // The loop skips a name that is already present, so a URL of the wrong type is replaced here.
    if (!globals.get("ERROR_REPORT_URL").isString()) globals.set("ERROR_REPORT_URL", endpoint);
}

GeneralSetting::GeneralSetting(App& app) {
    if (app.options().settings) {
        // A deep copy, because the derivation writes into the table and must not change the
        // caller's.
        globals_ = plat::deepCopy(plat::Value(app.options().settings)).asTable();
        // Settings given directly count as loaded, so fileLoad reports success for them.
        loadedFromFile_ = true;
    } else {
        loadFile(app);
    }
    // The endpoint is read from globals_, so this has to follow both branches.
    GeneralSettingExecFunction(*globals_, errorReportEndpoint());
}

// A null pointer is taken as an empty table.
GeneralSetting::GeneralSetting(plat::TablePtr settings)
    : globals_(plat::deepCopy(plat::Value(settings ? settings : plat::Table::make())).asTable()),
      loadedFromFile_(true) {
    GeneralSettingExecFunction(*globals_, errorReportEndpoint());
}

// An unreadable file gives NotFound; content that is not JSON, or is JSON but not an object, gives
// Invalid.
Result<plat::TablePtr> GeneralSetting::readFile(const std::filesystem::path& path) {
    std::optional<std::string> content = plat::Files::readWhole(path);
    if (!content)
        return Result<plat::TablePtr>::failure(Fault::NotFound, "cannot read " + path.string());
    plat::JsonDecoded parsed = plat::decodeJson(*content);
    if (!parsed.value) {
        return Result<plat::TablePtr>::failure(
            Fault::Invalid, path.string() + " is not a JSON object of settings: " + parsed.error);
    }
    // An empty array decodes to the same empty table as an empty object.
    if (!parsed.isObject) {
        return Result<plat::TablePtr>::failure(Fault::Invalid,
                                               path.string() + " is not a JSON object of settings");
    }
    return parsed.value->asTable();
}

void GeneralSetting::loadFile(App& app) {
    std::filesystem::path path = app.options().settingsFile;
    if (path.empty())
        path = app.platform().files().pathFor(kSettingsFileName, plat::Directory::Resource);
    Result<plat::TablePtr> read = readFile(path);
    if (read) {
        globals_ = std::move(read).value();
        loadedFromFile_ = true;
    } else {
        // globals_ must point to a table even after a failure, since the constructor goes on to
        // use it.
        globals_ = plat::Table::make();
        loadError_ = read.error();
    }
}

Result<void> GeneralSetting::fileLoad() const {
    if (loadedFromFile_) return Result<void>::success();
    return Result<void>::failure(loadError_.fault, loadError_.message);
}

// A number or boolean gives the fallback too; nothing is converted to text.
std::string GeneralSetting::text(std::string_view name, std::string_view fallback) const {
    plat::Value value = get(name);
    return value.isString() ? value.asString() : std::string(fallback);
}

bool networkDebugStatus(const GeneralSetting& settings) {
    const plat::Value flag = settings.get("NETWORK_DEBUG_STATUS");
    // Unset or not a boolean counts as on, so the text "false" does not switch it off.
    return flag.isBool() ? flag.asBool() : true;
}

std::string GeneralSetting::errorReportEndpoint() const {
    std::string host = text("ERROR_REPORT_HOST", kFallbackErrorReportHost);
    // Trailing slashes are dropped before the path is added, so a host written with or without
    // them gives the same endpoint.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + std::string(kErrorReportPath);
}

bool GeneralSetting::scriptedRunsAllowed() const {
    const plat::Value allowed = get("ALLOW_SCRIPTED_RUNS");
    // An explicit boolean decides, even against the debug switch. Otherwise the debug status must
    // be a true boolean; with nothing configured, the derivation has set it to false for PRD and
    // true for UAT or an unknown environment.
    if (allowed.isBool()) return allowed.asBool();
    const plat::Value debug = get("GLOBAL_DEBUG_STATUS");
    return debug.isBool() && debug.asBool();
}

}  // namespace cpr

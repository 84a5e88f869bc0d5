/*
 * Turns the first unhandled error of a run into a stored record, may report it at once, and then
 * ends the app. At a later start the stored log is uploaded as a whole and retried until the
 * server confirms it. Both paths read the log from the store, bound its size and write it back
 * through SaveData, so the file and not a member is the shared state. Loop timers drive the
 * upload, its retries and the delayed exit.
 */
#include "app/net/ErrorReport.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>

#include "app/core/Debug.hpp"
#include "app/core/GeneralSetting.hpp"
#include "app/store/SaveData.hpp"
#include "platform/media/SystemUi.hpp"
#include "platform/system/WallClock.hpp"

namespace cpr {

namespace {

std::string lower(std::string text) {
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A directory the error log may live in; the resource directory is read-only.
std::optional<plat::Directory> namedDirectory(const plat::Value& setting) {
    // A missing, non-text or unknown name gives no directory, and the constructor then falls back
    // to the temporary one.
    if (!setting.isString()) return std::nullopt;
    const std::string name = lower(setting.asString());
    if (name == "documentsdirectory" || name == "documents" || name == "document") {
        return plat::Directory::Document;
    }
    if (name == "temporarydirectory" || name == "temporary") return plat::Directory::Temporary;
    return std::nullopt;
}

// The defaults differ by environment: a device reports unless the setting is explicitly false,
// while a simulator needs a boolean true, so a text such as "true" does not count. Other
// environments do not report.
bool decideReporting(const GeneralSetting& settings, const plat::DeviceInfo& device) {
    if (device.environment == "device") return !settings.get("REPORT_ERROR_LOG").isFalse();
    if (device.environment == "simulator") {
        const plat::Value simulator = settings.get("REPORT_SIMULATOR_ERROR");
        return simulator.isBool() && simulator.asBool();
    }
    return false;
}

// The JSON text's length of one record, as the log stores it.
std::size_t jsonBytes(const plat::Value& value) {
    return plat::toJson(value).value_or(std::string()).size();
}

std::string systemRelease() {
    utsname name{};
    return uname(&name) == 0 ? std::string(name.release) : std::string();
}

}  // namespace

ErrorReport::ErrorReport(App& app) : app_(app) {
    app.require<NetworkHandler>();
    const GeneralSetting& settings = app.settings();
    reportingOn_ = decideReporting(settings, app.platform().device());
    const plat::Value path = settings.get("ERROR_LOG_PATH");
    logPath_ = path.isString() && !path.asString().empty() ? path.asString() : kDefaultErrorLogPath;
    logDirectory_ =
        namedDirectory(settings.get("ERROR_LOG_BASEDIR")).value_or(plat::Directory::Temporary);
    reportAddress_ = settings.text("ERROR_REPORT_URL");
    app.require<SaveData>();

    // The notice exists in every run; only reporting takes it over.
    auto& notices = app.platform().get<plat::UnhandledErrors>();
    // Without reporting neither the handler nor the upload timer is set up, but the settings read
    // above stay available through the accessors.
    if (!reportingOn_) return;
    notices.setHandler(
        [this](const plat::UnhandledError& error) { return handleUnhandledError(error); });
    uploadTimer_ =
        app.platform().loop().performWithDelay(kStartUploadDelay, [this](const plat::TimerEvent&) {
            uploadTimer_ = 0;
            // The permission is read when the timer fires, not when it is set, so a callback
            // registered within the first second can still stop the upload.
            if (autoUpload_) upload();
        });
}

ErrorReport::~ErrorReport() {
    // The handler and both timers capture this object, so they are released before it goes. The
    // lookup may find no notice service, in which case there is nothing to detach.
    if (auto* notices = app_.platform().find<plat::UnhandledErrors>()) notices->setHandler({});
    app_.platform().loop().cancelTimer(uploadTimer_);
    app_.platform().loop().cancelTimer(endTimer_);
}

plat::Value ErrorReport::storedLog() {
    SaveData::LoadResult loaded = app_.require<SaveData>().load(logPath_, logDirectory_);
    // Any load failure becomes nil here, so a missing log and an unreadable one look the same;
    // setReportErrorCallback loads the log itself to tell them apart.
    return loaded.value_or(plat::Value());
}

void ErrorReport::clearErrorLog() {
    app_.require<SaveData>().remove(logPath_, logDirectory_);
}

void ErrorReport::setReportErrorCallback(ReportErrorCallback callback) {
    // An empty callback is ignored and leaves an earlier one in place. A real one is called right
    // here, before this method returns, and an answer of false turns the automatic upload off for
    // the rest of the run.
    if (!callback) return;
    reportCallback_ = std::move(callback);
    // The log as the store loads it: nothing when none is stored, false when it is unreadable.
    SaveData::LoadResult loaded = app_.require<SaveData>().load(logPath_, logDirectory_);
    plat::Value log;
    if (loaded) log = *loaded;
    if (loaded.fault() == Fault::Invalid) log = false;
    if (!reportCallback_(log)) autoUpload_ = false;
}

std::string ErrorReport::boundedText(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t keep = limit;
    // Back to the first byte of a UTF-8 character, so the text stays valid.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    return text.substr(0, keep) + " [cut: " + std::to_string(text.size() - keep) + " more bytes]";
}

// Works in place on a plain list of records; a value that is no table, or a table with named
// entries, is left untouched. Fields are cut before the sizes are added up, so the size bound
// drops no more records than the shortened texts require.
ErrorReport::Bounded ErrorReport::boundLog(plat::Value& log) {
    Bounded bounded;
    if (!log.isTable() || !log.asTable()->entries().empty()) return bounded;
    auto& items = log.asTable()->items();
    for (plat::Value& record : items) {
        if (!record.isTable()) continue;
        for (auto [field, limit] : {std::pair{"message", kMaxMessageBytes},
                                    std::pair{"stackTrace", kMaxStackTraceBytes}}) {
            const plat::Value text = record[field];
            if (text.isString() && text.asString().size() > limit) {
                record.asTable()->set(field, boundedText(text.asString(), limit));
                bounded.cut = true;
            }
        }
    }
    // The count bound sets the starting point: with 60 records the 10 oldest are already out, and
    // the size loop looks only at the other 50.
    std::size_t drop = items.size() > kMaxStoredRecords ? items.size() - kMaxStoredRecords : 0;
    std::size_t bytes = 2;  // the brackets
    for (std::size_t i = items.size(); i > drop; --i) {
        // Sizes are added from the newest record back, with one byte each for a comma. With six
        // records of 50 KiB the newest five fit into 256 KiB, and the sixth passes the bound at i
        // = 1, so drop becomes 1 and only the oldest goes.
        bytes += jsonBytes(items[i - 1]) + 1;
        if (bytes > kMaxStoredLogBytes && i - 1 < items.size() - 1) {
            drop = i;  // the newest record always stays
            break;
        }
    }
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(drop));
    bounded.dropped = drop;
    return bounded;
}

plat::Value ErrorReport::makeErrorRecord(const std::string& message,
                                         const std::string& stackTrace) const {
    const plat::DeviceInfo& device = app_.platform().device();
    const GeneralSetting& settings = app_.settings();
    // The clock is read once so that the report id and logTime carry the same second.
    const std::int64_t now = app_.platform().get<plat::WallClock>().seconds();
    const std::string appVersion =
        !device.appVersion.empty() ? device.appVersion : settings.get("APP_VERSION").toString();
    return plat::Table::object({
        {"appName", device.appName},
        {"reportId", device.deviceId.substr(0, kReportIdDevicePrefix) + std::to_string(now)},
        {"appVersion", appVersion},
        {"appEnv", device.environment},
        {"serverEnv", settings.get("SERVER_ENVIRONMENT")},
        {"manufacturer", device.manufacturer},
        {"model", device.model},
        {"platform", device.platform},
        {"platformVersion",
         device.platformVersion.empty() ? systemRelease() : device.platformVersion},
        {"logTime", static_cast<long long>(now)},
        {"logLevel", "error"},
        {"message", boundedText(message, kMaxMessageBytes)},
        {"stackTrace", boundedText(stackTrace, kMaxStackTraceBytes)},
    });
}

void ErrorReport::send(const plat::Value& body, const char* key, NetworkListener listener) {
    NetworkRequest request;
    request.url = reportAddress_;
    request.method = "POST";
    // A body that cannot be written as JSON is sent as the text "null", so the request still goes
    // out.
    request.params.body = plat::toJson(body).value_or("null");
    request.params.timeout = kReportTimeout;
    app_.require<NetworkHandler>().requestNetwork({{std::move(request)}}, std::move(listener), key);
}

bool ErrorReport::handleUnhandledError(const plat::UnhandledError& error) {
    // Later errors of the run are claimed as handled but not recorded, which keeps an error raised
    // while the app is ending from starting a second report or exit.
    if (handledOne_) return true;
    handledOne_ = true;

    const plat::Value record = makeErrorRecord(error.message, error.stackTrace);
    plat::Value log = storedLog();
    // Records can only be appended to a plain list, so a missing, unreadable or wrongly shaped log
    // is replaced by a new one.
    if (!log.isTable() || !log.asTable()->entries().empty()) log = plat::Table::make();
    log.asTable()->push(record);
    if (const std::size_t dropped = boundLog(log).dropped) warnDropped(dropped);
    // Saved before the callback and the network are involved, so the record is kept for a later
    // upload even if either of them fails.
    app_.require<SaveData>().save(logPath_, logDirectory_, log);

    bool toReport = true;
    const bool callbackRan = static_cast<bool>(unhandledCallback_);
    // The callback can only veto the immediate report; the stored record stays. Without a callback
    // the report goes out whenever an address is set.
    if (callbackRan && !unhandledCallback_(record)) toReport = false;
    const bool reported = toReport && !reportAddress_.empty();
    if (reported) {
        // The answer is ignored because the record is already in the stored log.
        send(record, kUnhandledErrorKey,
             [](const NetworkEvent&) { return ListenerResult::done(); });
    }
    // The exit waits if a callback ran, even one that refused the report, which gives work it
    // started some time; otherwise there is nothing to wait for.
    if (callbackRan || reported) {
        app_.platform().get<plat::BusyIndicator>().show();
        endTimer_ = app_.platform().loop().performWithDelay(
            kEndAfterReportDelay, [this](const plat::TimerEvent&) { endApp(); });
    } else {
        endApp();
    }
    return true;
}

void ErrorReport::endApp() {
    endTimer_ = 0;
    app_.platform().requestExit(kUnhandledErrorExitStatus);
}

Result<void> ErrorReport::confirms(const NetworkEvent& event) {
    using R = Result<void>;
    // The list and its first slot are both checked before the answer is read, since a failed
    // request may bring neither.
    if (event.isError || event.answers.empty() || !event.answers[0]) {
        return R::failure(Fault::NoAnswer, "the report request failed");
    }
    const NetworkAnswer& answer = *event.answers[0];
    if (answer.isError) return R::failure(Fault::NoAnswer, "the report request failed");
    std::optional<plat::Value> body = plat::fromJson(answer.response);
    if (!body || !body->isTable()) return R::failure(Fault::Invalid, "the answer is no record");
    const plat::Value state = (*body)["state"];
    // rfind with position 0 tests only the start of the text: "1" and "100" confirm, "01" does
    // not.
    if (state.isNil() || state.toString().rfind('1', 0) != 0) {
        return R::failure(Fault::Refused, "the server did not confirm the report");
    }
    return R::success();
}

void ErrorReport::warnDropped(std::size_t dropped) const {
    app_.require<Debug>().debugLog(
        "WARNING: the error log was over its bounds (" + std::to_string(kMaxStoredRecords) +
        " records, " + std::to_string(kMaxStoredLogBytes / 1024) + " KiB): dropped its " +
        std::to_string(dropped) + " oldest record(s)");
}

void ErrorReport::upload() {
    plat::Value log = storedLog();
    // A log stored by an older version may be beyond the bounds: cut it before it goes out.
    const Bounded bounded = boundLog(log);
    if (bounded.dropped) warnDropped(bounded.dropped);
    // Written back only when something changed, so the store then holds the same records as the
    // upload. Deleting by count after the answer relies on this.
    if (bounded.changed()) app_.require<SaveData>().save(logPath_, logDirectory_, log);
    // The count travels with the request because the stored log may grow before the answer comes.
    // Without a table it is 0, and records stored meanwhile are then all kept.
    const std::size_t uploaded = log.isTable() ? log.asTable()->length() : 0;
    send(log, kStartUploadKey, [this, uploaded](const NetworkEvent& event) {
        // Other kinds of event are passed over, so an interim one neither deletes records nor
        // starts a retry.
        if (event.kind == NetworkEvent::Kind::Final) onUploadAnswer(event, uploaded);
        return ListenerResult::done();
    });
}

void ErrorReport::onUploadAnswer(const NetworkEvent& event, std::size_t uploaded) {
    if (!confirms(event)) {
        // The retry loads the log again through upload(), so it also carries records added since
        // the failed attempt.
        uploadTimer_ = app_.platform().loop().performWithDelay(kUploadRetryPeriod,
                                                               [this](const plat::TimerEvent&) {
                                                                   uploadTimer_ = 0;
                                                                   upload();
                                                               });
        return;
    }
    // Records appended while the upload was on its way were not part of it: keep them.
    plat::Value now = storedLog();
    if (now.isTable() && now.asTable()->entries().empty() && now.asTable()->length() > uploaded) {
        auto& items = now.asTable()->items();
        // Uploaded records are expected at the front, as new ones are appended: after 3 were sent
        // and 1 was added, the first 3 of 4 go. If nothing was added, the whole log is removed
        // instead.
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(uploaded));
        app_.require<SaveData>().save(logPath_, logDirectory_, now);
    } else {
        clearErrorLog();
    }
}

}  // namespace cpr

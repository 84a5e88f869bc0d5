// Crash reports, the error-report half of System/Debug.
//
// When reporting is on (on a device unless REPORT_ERROR_LOG is false; in the simulator only
// when REPORT_SIMULATOR_ERROR is true), the first unhandled error of a run is written as an
// error record to the stored error log (through saveData), optionally reported at once to the
// report server, and the app is ended: 1000 ms later behind the busy indicator when a callback
// ran or a report went out, else at once, always with kUnhandledErrorExitStatus. 1000 ms
// after load the stored log is uploaded, and again every 60 s until the server confirms
// (a JSON answer whose `state` begins with "1"); only then are the uploaded records deleted.
// Records stored after the upload was sent stay for the next one.
//
// What a record and the log may hold is bounded, so that one huge message (a link that raises
// megabytes) cannot make every later start and upload heavy: a record's message and stack
// trace are cut to their limits, and a log beyond kMaxStoredRecords or kMaxStoredLogBytes
// loses its oldest records first; both say so (in the text that was cut, and a warning in the
// debug log). The bounds are applied when a record is added and to a stored log before it is
// uploaded, so a log written by an older version is cut too.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/core/App.hpp"
#include "app/core/Result.hpp"
#include "app/net/NetworkHandler.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Value.hpp"
#include "platform/system/UnhandledError.hpp"

namespace cpr {

constexpr const char* kDefaultErrorLogPath = "system/errorLog.dat";
constexpr double kStartUploadDelay = 1000.0;       // ms after load
constexpr double kUploadRetryPeriod = 60000.0;     // ms after a failed upload
constexpr double kEndAfterReportDelay = 1000.0;    // ms from an unhandled error to the end
constexpr double kReportTimeout = 30.0;            // s
constexpr std::size_t kReportIdDevicePrefix = 20;  // characters of the device identifier
constexpr int kUnhandledErrorExitStatus = 70;      // EX_SOFTWARE
constexpr const char* kUnhandledErrorKey = "ReportUnhandledError";
constexpr const char* kStartUploadKey = "ReportErrorOnAppStart";
constexpr std::size_t kMaxMessageBytes = 16 * 1024;     // bytes of a record's message
constexpr std::size_t kMaxStackTraceBytes = 32 * 1024;  // bytes of a record's stack trace
constexpr std::size_t kMaxStoredRecords = 50;           // records in the stored log
constexpr std::size_t kMaxStoredLogBytes = 256 * 1024;  // bytes of the stored log's JSON text

class ErrorReport {
  public:
    static constexpr const char* kModuleName = "System/ErrorReport";
    // Sees the stored log (nothing when none is stored, false when it cannot be read); true
    // keeps the automatic upload.
    using ReportErrorCallback = std::function<bool(const plat::Value& storedLog)>;
    // Sees each unhandled error's record; true lets the report go.
    using UnhandledErrorCallback = std::function<bool(const plat::Value& record)>;

    explicit ErrorReport(App& app);
    ~ErrorReport();

    bool reportingOn() const { return reportingOn_; }
    const std::string& errorLogPath() const { return logPath_; }
    plat::Directory errorLogDirectory() const { return logDirectory_; }
    const std::string& reportAddress() const { return reportAddress_; }
    bool automaticUploadAllowed() const { return autoUpload_; }

    void clearErrorLog();
    void setReportErrorCallback(ReportErrorCallback callback);
    void setUnhandledErrorCallback(UnhandledErrorCallback callback) {
        unhandledCallback_ = std::move(callback);
    }

    // The record of an error, every field set.
    plat::Value makeErrorRecord(const std::string& message, const std::string& stackTrace) const;
    // The handler of the unhandled-error notice; answers that the error has been handled.
    bool handleUnhandledError(const plat::UnhandledError& error);
    // Whether a report request's final event is the server's confirmation: NoAnswer when the
    // request failed, Invalid for an answer that is no JSON object, Refused when its state
    // does not confirm.
    static Result<void> confirms(const NetworkEvent& event);

    // A record's text field cut to `limit` bytes (on a character boundary), saying how much went.
    static std::string boundedText(const std::string& text, std::size_t limit);
    // The log within its bounds: oversized fields cut, then the oldest records dropped.
    struct Bounded {
        std::size_t dropped = 0;  // records
        bool cut = false;         // a field was cut
        bool changed() const { return dropped > 0 || cut; }
    };
    static Bounded boundLog(plat::Value& log);

  private:
    plat::Value storedLog();
    void send(const plat::Value& body, const char* key, NetworkListener listener);
    void upload();
    void warnDropped(std::size_t dropped) const;
    void onUploadAnswer(const NetworkEvent& event, std::size_t uploaded);
    void endApp();

    App& app_;
    bool reportingOn_ = false;
    std::string logPath_;
    plat::Directory logDirectory_ = plat::Directory::Temporary;
    std::string reportAddress_;
    bool autoUpload_ = true;
    bool handledOne_ = false;
    ReportErrorCallback reportCallback_;
    UnhandledErrorCallback unhandledCallback_;
    plat::TimerId uploadTimer_ = 0;
    plat::TimerId endTimer_ = 0;
};

}  // namespace cpr

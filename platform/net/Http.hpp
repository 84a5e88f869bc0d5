// HTTP requests on the system's transport (HttpTransport.hpp), polled by the loop.
//
// No thread blocks and no thread is started: every frame the service lets the transport move
// its transfers on (non-blocking) and hands finished answers to their listeners in the loop's
// completion phase. A request gives at most one final event (its answer, or its failure) and,
// when asked, progress events before it; a cancelled request gives none. TLS peers and host
// names are always verified. On the headless backend a frame with transfers in flight waits
// up to one frame period for the network, so virtual time does not run ahead of the wire.
//
// Answers are bounded: an answer body beyond the request's maxResponseBytes ends the request
// as failed (nothing more is read). Redirects are followed only for GET and HEAD, only to the
// same scheme, host and port, at most kMaxRedirects times; any other redirect is a failed
// answer carrying the redirect's status. Addresses are printed only through
// maskCredentials, so a user name and password in an address never reach a log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Files.hpp"

namespace plat {

class Platform;

using HttpRequestId = std::uint64_t;

// Far above any answer this app asks for, far below what would strain a phone.
constexpr std::size_t kDefaultMaxResponseBytes = 8 * 1024 * 1024;
constexpr int kMaxRedirects = 5;

// The address with its user name and password (if any) replaced by "***", for printing.
std::string maskCredentials(std::string_view url);

struct HttpFile {
    std::string name;  // relative to the directory, may contain "/"
    Directory directory = Directory::Document;
};

struct HttpParams {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                      // sent when no body file is given
    std::optional<HttpFile> bodyFile;      // its content is the body
    double timeout = 30.0;                 // seconds, the whole exchange
    std::optional<HttpFile> responseFile;  // the answer body is written there
    bool progress = false;                 // deliver progress events before the final one
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;  // a longer answer fails
};

struct HttpEvent {
    std::string name = "networkRequest";
    std::string phase = "ended";  // "progress" or "ended"
    bool isFinal = true;
    bool isError = false;
    int status = 0;            // HTTP status; 0 when no answer came
    std::string response;      // the answer body (or the response file's name)
    std::string errorMessage;  // why it failed, when isError
    std::string url;
    std::int64_t bytesTransferred = 0;
    std::int64_t bytesEstimated = 0;
};

class Http {
  public:
    using Listener = std::function<void(const HttpEvent&)>;

    explicit Http(Platform& platform);
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Starts a request; its events go to the listener on the loop. A request that cannot be
    // sent (a missing body file) gets a failed final event on the next frame.
    HttpRequestId request(const std::string& url, const std::string& method,
                          const HttpParams& params, Listener listener);
    // Cuts a request off; its listener hears nothing more. False when it is not running.
    bool cancel(HttpRequestId id);
    std::size_t running() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat

// What carries an HTTP exchange: the system's transport (libcurl's multi interface on the
// desktop, the page's fetch in the browser). Http.cpp keeps the transfer book that every
// transport shares: request ids, the body file, the answer's bounds and where it goes,
// redirects (which it follows itself where the transport leaves them to it), the status log
// and the hand-over on the loop. A transport only moves bytes and reports how an exchange
// ended.
//
// Reports come on the event thread: from poll() (a transport that moves its transfers on
// each frame) or from the system's own callbacks. A transport reports nothing for an
// exchange after its final report or after cancel(); when the book asks it inside a final
// report to go on to a redirect's target, the exchange goes on under the same id.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/Http.hpp"

namespace plat {

struct HttpOutgoing {
    HttpRequestId id = 0;
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeout = 30.0;  // seconds, the whole exchange
    bool progress = false;
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
    std::size_t maxHeaderBytes = 0;  // of every answer of the exchange, redirects included
    // The transport may follow redirects within the origin itself (GET and HEAD only).
    bool followWithinOrigin = false;
};

struct HttpIncoming {
    enum class Failure {
        None,
        Transport,        // `error` says why
        TooLarge,         // the answer outgrew maxResponseBytes
        HeadersTooLarge,  // the answers' header lines outgrew maxHeaderBytes
    };
    Failure failure = Failure::None;
    std::string error;
    int status = 0;
    std::string body;
    std::int64_t received = 0;  // bytes of the answer as the transport counted them
    // A redirect the transport did not follow, and where it points.
    std::optional<std::string> location;
};

class HttpTransport {
  public:
    class Reports {
      public:
        virtual ~Reports() = default;
        virtual void progress(HttpRequestId id, std::int64_t received, std::int64_t total) = 0;
        virtual void finished(HttpRequestId id, HttpIncoming answer) = 0;
    };

    virtual ~HttpTransport() = default;
    // Starts an exchange; the reason when it cannot be started (then nothing is reported).
    virtual std::optional<std::string> start(HttpOutgoing request) = 0;
    // Inside the final report of `id`: go on to `target` instead, the answer so far dropped.
    virtual void redirect(HttpRequestId id, const std::string& target) = 0;
    virtual void cancel(HttpRequestId id) = 0;
    // Once a frame in the input phase; `headless`: the virtual clock waits for the wire.
    virtual void poll(bool headless) = 0;
    // Scheme, host and port of an address as the transport reads it; nothing for an address
    // it cannot read.
    virtual std::optional<std::string> origin(const std::string& url) = 0;
};

class HttpDriver {
  public:
    static constexpr const char* kDriverName = "HttpDriver";
    virtual ~HttpDriver() = default;
    virtual std::unique_ptr<HttpTransport> open(HttpTransport::Reports& reports) = 0;
};

}  // namespace plat

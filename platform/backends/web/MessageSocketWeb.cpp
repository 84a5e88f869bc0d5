// Message sockets in the browser, on WebSocket: the page opens each one and reports its open,
// its texts and its close through cpr_socket_opened, cpr_socket_message and cpr_socket_closed
// (HOST.md, "Message sockets"). A send hands the text to the page at once; the browser queues it,
// so a frame never waits for the network.
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "platform/backends/web/WebDriverSet.hpp"

namespace plat::web {

namespace {

// clang-format off
EM_JS(void, hostSocketOpen, (double id, const char* url), {
    cprHost.socketOpen(id, UTF8ToString(url));
});
EM_JS(int, hostSocketSend, (double id, const char* text, int length), {
    return cprHost.socketSend(id, text, length) ? 1 : 0;
});
EM_JS(void, hostSocketClose, (double id, int code, const char* reason), {
    cprHost.socketClose(id, code, UTF8ToString(reason));
});
// clang-format on

double nextPageId = 1;

class PageSocket;
std::unordered_map<double, PageSocket*>& live() {
    static std::unordered_map<double, PageSocket*> all;
    return all;
}

class PageSocket : public MessageChannel {
  public:
    PageSocket(const std::string& url, Reports& reports) : id_(nextPageId++), reports_(&reports) {
        live().emplace(id_, this);
        hostSocketOpen(id_, url.c_str());
    }
    ~PageSocket() override { close(close_codes::kNormal, {}); }
    PageSocket(const PageSocket&) = delete;
    PageSocket& operator=(const PageSocket&) = delete;

    bool send(std::string_view text) override {
        if (!reports_) return false;
        return hostSocketSend(id_, text.data(), static_cast<int>(text.size())) != 0;
    }
    void close(int code, std::string_view reason) override {
        if (!reports_) return;
        reports_ = nullptr;
        live().erase(id_);
        hostSocketClose(id_, code, std::string(reason).c_str());
    }

    static PageSocket* find(double id) {
        auto it = live().find(id);
        return it == live().end() ? nullptr : it->second;
    }
    void opened() {
        if (reports_) reports_->opened();
    }
    void message(std::string_view text) {
        if (reports_) reports_->message(text);
    }
    void closed(int code, std::string_view reason) {
        if (!reports_) return;
        Reports* to = reports_;
        reports_ = nullptr;
        live().erase(id_);
        to->closed(code, reason);
    }

  private:
    double id_;
    Reports* reports_;
};

class WebSockets : public MessageSocketDriver {
  public:
    std::unique_ptr<MessageChannel> open(const std::string& url,
                                         MessageChannel::Reports& reports) override {
        return std::make_unique<PageSocket>(url, reports);
    }
};

}  // namespace

MessageSocketDriver& messageSockets() {
    static WebSockets sockets;
    return sockets;
}

}  // namespace plat::web

// Texts handed in were allocated with cpr_alloc and are freed here.
extern "C" {

EMSCRIPTEN_KEEPALIVE void cpr_socket_opened(double id) {
    if (auto* socket = plat::web::PageSocket::find(id)) socket->opened();
}

EMSCRIPTEN_KEEPALIVE void cpr_socket_message(double id, char* text, int length) {
    if (auto* socket = plat::web::PageSocket::find(id))
        socket->message(text && length > 0 ? std::string_view(text, length) : std::string_view());
    std::free(text);
}

EMSCRIPTEN_KEEPALIVE void cpr_socket_closed(double id, int code, char* reason, int length) {
    if (auto* socket = plat::web::PageSocket::find(id))
        socket->closed(
            code, reason && length > 0 ? std::string_view(reason, length) : std::string_view());
    std::free(reason);
}

}  // extern "C"

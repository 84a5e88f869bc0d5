// A small HTTP/1.1 server of the tests' own on 127.0.0.1, one thread per connection. Each
// request is answered by the handler's reply (status, body, an optional delay before the
// answer, extra header lines such as a Location); a reply can also hang up without answering,
// or send a body without end until the client hangs up. Every request is recorded.
// portOfClosedServer() names a port where nothing listens.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// headers holds the whole head, request line included, without the blank line that ends it.
struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string headers;
    std::string body;
};

// Filled by position in places, as in Reply{200, "ok", 0}, so status, body and delayMs must stay
// the first three members in this order.
struct Reply {
    int status = 200;
    std::string body;
    int delayMs = 0;  // wait before answering (cut short when the server stops)
    std::vector<std::pair<std::string, std::string>> headers = {};
    bool endless = false;  // the body repeats without end and without a length
    bool hangUp = false;   // close the connection without answering

    static Reply redirect(int status, const std::string& location) {
        Reply reply{status, "moved", 0};
        reply.headers = {{"Location", location}};
        return reply;
    }
};

// The acceptor thread takes connections and gives each its own worker thread. mutex_ guards
// handler_ and received_, which the workers share with the test; stopping_ and endlessBytes_ are
// atomics. workers_ has no lock: the acceptor alone adds to it, and the destructor reads it after
// joining the acceptor.
class TestHttpServer {
  public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    explicit TestHttpServer(Handler handler =
                                [](const ReceivedRequest&) {
                                    return Reply{200, "ok", 0};
                                })
        : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, so servers running side by side do not
        // collide. getsockname then tells which one it was.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, when the listener and port are set. The members declared after acceptor_
        // are also ready, since the constructor's body runs after all members are initialised.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~TestHttpServer() {
        // The order matters. The flag ends the loops, joining the acceptor guarantees that
        // workers_ no longer grows while it is walked, and the listener is closed when nobody
        // polls it any more.
        stopping_ = true;
        acceptor_.join();
        for (std::thread& worker : workers_)
            worker.join();
        ::close(listener_);
    }
    // The threads hold this, so the object must stay where it is.
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy made under the lock, so the test can read it while further requests come in.
    std::vector<ReceivedRequest> received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_.size();
    }
    // Bytes sent so far by endless answers.
    std::size_t endlessBytes() const { return endlessBytes_; }
    // Applies to requests that are not yet fully read. One that has already picked up its handler
    // finishes with the old one.
    void setHandler(Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        handler_ = std::move(handler);
    }

    // Lets the system assign a port, notes it and closes the socket without ever listening on it.
    static int portOfClosedServer() {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(s);
        return ntohs(address.sin_port);
    }

  private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            // Waits at most 20 ms, so stopping_ is looked at again soon. A plain accept could
            // block for ever and hold up the destructor's join.
            if (::poll(&p, 1, 20) <= 0) continue;
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            workers_.emplace_back([this, connection] { serve(connection); });
        }
    }

    // Appends what has arrived, at least one byte, and returns true. False means that the client
    // closed, an error occurred or the server is stopping; the caller then gives up the
    // connection.
    bool readMore(int connection, std::string& buffer) {
        while (!stopping_) {
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char chunk[4096];
            ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    void serve(int connection) {
        std::string buffer;
        std::size_t end;
        // The head may come in several pieces, so the whole buffer is searched again after each.
        // It can already contain the start of the body.
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore(connection, buffer)) return finish(connection);
        }
        ReceivedRequest request;
        const std::string head = buffer.substr(0, end);
        const std::size_t space = head.find(' ');
        request.method = head.substr(0, space);
        // For "GET /a HTTP/1.1" the first space is at 3 and the next at 6, so 6 - 3 - 1 = 2
        // characters from position 4 give "/a".
        request.path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        request.headers = head;
        std::size_t length = 0;
        // Looks for these two spellings. Without either, the length stays 0 and the body is
        // whatever arrived together with the head.
        for (const char* name : {"Content-Length: ", "content-length: "}) {
            const std::size_t at = head.find(name);
            if (at != std::string::npos) length = std::stoul(head.substr(at + std::strlen(name)));
        }
        request.body = buffer.substr(end + 4);
        while (request.body.size() < length) {
            std::string more;
            if (!readMore(connection, more)) return finish(connection);
            request.body += more;
        }
        Handler handler;
        {
            // The request is recorded before it is answered, so a client that has its answer is
            // already counted. The handler is copied here and called after the lock is released;
            // it may therefore take its time, or call received() or setHandler() itself, without
            // blocking the others.
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(request);
            handler = handler_;
        }
        const Reply reply = handler(request);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
        // Sleeps in steps of 5 ms, so a long delay does not hold up the destructor.
        while (!stopping_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (reply.hangUp) return finish(connection);
        std::string answerHead = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n";
        // An endless answer names no length, so the client has to read until the connection
        // closes.
        if (!reply.endless)
            answerHead += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            answerHead += name + ": " + value + "\r\n";
        answerHead += "Content-Type: application/json\r\nConnection: close\r\n\r\n";
        if (!reply.endless) {
            // MSG_NOSIGNAL makes a send to a client that has gone fail with an error. Otherwise
            // SIGPIPE could end the whole test process.
            const std::string answer = answerHead + reply.body;
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            return finish(connection);
        }
        std::string chunk = reply.body.empty() ? std::string(64 * 1024, 'x') : reply.body;
        // The head counts too, so endlessBytes() is a little more than the body bytes sent.
        sent(answerHead.size());
        ::send(connection, answerHead.data(), answerHead.size(), MSG_NOSIGNAL);
        while (!stopping_) {
            pollfd p{connection, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP)) break;
            // MSG_DONTWAIT keeps a slow reader from blocking this thread in send. With the buffer
            // full the call gives EAGAIN, and the loop gets back to checking stopping_.
            const ssize_t n =
                ::send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) break;
            // Adds what the socket accepted, which may be less than a whole chunk and more than
            // the client has read.
            sent(static_cast<std::size_t>(n));
        }
        finish(connection);
    }

    void sent(std::size_t bytes) { endlessBytes_ += bytes; }

    // serve ends through here on each of its returns, so a connection is closed once. Being void,
    // it can stand in a return statement there.
    void finish(int connection) { ::close(connection); }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> endlessBytes_{0};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> received_;
};

// Serves frames until the condition holds or `wallMs` of real time have passed.
template <class Platform, class Condition>
bool pumpUntil(Platform& platform, Condition condition, int wallMs = 5000) {
    // Real time, not the platform's, since the server's threads run by the real clock. The
    // condition is tested before the first frame, so one that already holds costs no frame. The
    // limit is checked between frames, so one long frame can overrun it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wallMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        platform.frame();
    }
    return true;
}

}  // namespace testing_support

// Message sockets whose peer a test plays: every socket the app opens while it is installed
// becomes a connection the test sees (the address, every text sent to it) and answers (it
// accepts, sends texts, drops the connection with a close code and reason). Nothing touches a
// network, and everything happens when the test says, so a run on the virtual clock repeats
// exactly.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/MessageSocket.hpp"

namespace plat {

class ScriptedSockets : public MessageSocketDriver {
  public:
    struct Connection {
        std::string url;
        std::vector<std::string> sent;  // every text the app sent, in order, while kept
        std::size_t sentCount = 0;      // kept or not
        bool keep = true;
        bool open = false;
        bool closed = false;                         // from either side
        int closeCode = 0;                           // the app's, when it closed
        MessageChannel::Reports* reports = nullptr;  // until closed

        void accept();
        void answer(std::string_view text);
        // Ends the connection from the peer's side (1006: lost without a close frame).
        void drop(int code = close_codes::kAbnormal, std::string_view reason = {});
    };

    // Installs itself as the system's message sockets, for every headless platform made while
    // it lives; the one before it comes back when it goes.
    ScriptedSockets();
    ~ScriptedSockets() override;
    ScriptedSockets(const ScriptedSockets&) = delete;
    ScriptedSockets& operator=(const ScriptedSockets&) = delete;

    std::unique_ptr<MessageChannel> open(const std::string& url,
                                         MessageChannel::Reports& reports) override;

    // The sockets installed now; nullptr when none are.
    static ScriptedSockets* active() { return active_; }

    // Every connection the app opened, oldest first.
    const std::vector<std::shared_ptr<Connection>>& connections() const { return connections_; }
    // The newest; nullptr before the first.
    Connection* latest() const {
        return connections_.empty() ? nullptr : connections_.back().get();
    }
    // Whether texts sent are kept (off: only counted, so that sending allocates nothing here).
    void keepTexts(bool keep) { keep_ = keep; }

  private:
    std::vector<std::shared_ptr<Connection>> connections_;
    MessageSocketDriver* before_ = nullptr;
    ScriptedSockets* activeBefore_ = nullptr;
    static inline ScriptedSockets* active_ = nullptr;
    bool keep_ = true;
};

}  // namespace plat

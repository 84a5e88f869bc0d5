// The desktop opens no message sockets: the class is a browser feature (a phone joins from the
// instructor's page), so a socket here says at once that it cannot open. Tests install a peer
// of their own (platform/backends/headless/ScriptedSockets.hpp).
#include "platform/backends/desktop/DesktopDriverSet.hpp"

namespace plat::desktop {

namespace {

class NoSockets : public MessageSocketDriver {
  public:
    std::unique_ptr<MessageChannel> open(const std::string&, MessageChannel::Reports&) override {
        return nullptr;
    }
};

}  // namespace

MessageSocketDriver& messageSockets() {
    static NoSockets none;
    return none;
}

}  // namespace plat::desktop

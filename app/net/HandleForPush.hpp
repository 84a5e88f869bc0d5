// Push messages handed to the app by the host: DidReceiveRemoteNotification shows the message
// in an alert titled by "push_message_title" with one button labelled by "OK", and does
// nothing else. Registration (init, setUserId, removeUserId) has no effect in this app.
#pragma once

#include <string>

#include "app/core/App.hpp"

namespace cpr {

class HandleForPush {
  public:
    static constexpr const char* kModuleName = "HandleForPush";
    explicit HandleForPush(App& app) : app_(app) {}

    void DidReceiveRemoteNotification(const std::string& message);
    void init() {}
    void setUserId() {}
    void removeUserId() {}

  private:
    App& app_;
};

}  // namespace cpr

/*
 * Shows a received push message in a platform alert with a localized title and a single localized
 * OK button.
 */
#include "Network/HandleForPush.hpp"

#include "System/Localization.hpp"
#include "platform/Alerts.hpp"

namespace cpr {

void HandleForPush::DidReceiveRemoteNotification(const std::string& message) {
    Localization& loc = app_.require<Localization>();
    app_.platform().get<plat::Alerts>().show(loc.text("push_message_title"), message,
                                             {loc.text("OK")});
}

}  // namespace cpr

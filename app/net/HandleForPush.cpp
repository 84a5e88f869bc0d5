/*
 * Shows the received text unchanged in an alert, looking up its title and button label at the
 * moment the message arrives.
 */
#include "app/net/HandleForPush.hpp"

#include "app/l10n/Localization.hpp"
#include "platform/media/Alerts.hpp"

namespace cpr {

void HandleForPush::DidReceiveRemoteNotification(const std::string& message) {
    Localization& loc = app_.require<Localization>();
    app_.platform().get<plat::Alerts>().show(loc.text("push_message_title"), message,
                                             {loc.text("OK")});
}

}  // namespace cpr

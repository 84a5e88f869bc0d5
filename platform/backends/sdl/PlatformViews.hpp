// What the platform itself draws above the app: web-view panels, the status bar (while the app
// shows it), the busy indicator and the alert card (platform/media/Overlays.hpp), in that order
// from below. They are added to the frame's draw list from the state of their services
// (WebViews, StatusBar, BusyIndicator, Alerts), so a screenshot shows them headless too.
//
// The alert card is modal: a dimmed screen with a card in the app's fonts holding the title,
// the message and a row of buttons. A click on a button chooses it; Enter chooses the first
// button and Escape the last. The card shows the oldest open alert, the one answered first.
// The desktop has no embedded browser: a web view shows a panel at its rectangle with its
// address, and the address is opened in the system's browser.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Affine.hpp"
#include "platform/core/DrawList.hpp"
#include "platform/media/AlertCard.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/Text.hpp"
#include "platform/media/WebView.hpp"

namespace plat::sdl {

// The shared alert card, drawn in the window; Enter and Escape answer it.
class AlertCards : public AlertCard {
  public:
    using AlertCard::AlertCard;
    // Every key belongs to the alert while one is open.
    bool key(SDL_Keycode key);
};

// The alert presenter of the window: the card is drawn from the open alerts, so showing needs
// nothing more than forgetting a press that belonged to a closed alert.
class AlertCardPresenter : public AlertPresenter {
  public:
    void show(const AlertRecord&) override {}
    void dismiss(AlertId) override {}
};

// Opens addresses in the system's browser; only http and https addresses are handed on.
class BrowserPresenter : public WebViewPresenter {
  public:
    using Opener = std::function<void(const std::string& address)>;
    explicit BrowserPresenter(Opener opener);
    void created(WebView&) override {}
    void load(WebView& view, const std::string& address) override;
    void removed(WebView&) override {}
    static bool openable(const std::string& address);

  private:
    Opener opener_;
};

void drawWebPanels(DrawList& list, Platform& platform, const Affine& content);
void drawStatusBar(DrawList& list, Platform& platform, const Affine& content);

}  // namespace plat::sdl

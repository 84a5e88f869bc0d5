// A web view is the page's overlay frame at the view's place on the canvas; only http and
// https addresses are shown. The frame opens once the view's place is known (the first frame
// drawn after the address was loaded) and follows the view when its box on the canvas moves;
// the page reports a frame the user closed through cpr_webview_closed.
#pragma once

#include <string>

#include "platform/core/Display.hpp"
#include "platform/media/WebView.hpp"

namespace plat::web {

struct CanvasFit;

class OverlayPresenter : public WebViewPresenter {
  public:
    void created(WebView&) override {}
    void load(WebView& view, const std::string& address) override;
    void removed(WebView& view) override;

    // After a frame is drawn: opens or moves the frame over the view's box on the canvas.
    void place(const CanvasFit& fit);
    void closedByUser() { showing_ = nullptr; }

  private:
    WebView* showing_ = nullptr;
    bool opened_ = false;  // an address waits to be shown once its place is known
    std::string pending_;
    Rect box_;
};

}  // namespace plat::web

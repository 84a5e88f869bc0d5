/*
 * Keeps one page frame over whichever view loaded a web address last. Loading only records the
 * view and address; the placing step later opens the frame, then moves it when its box differs.
 * Removing that view or a close by the user ends the following.
 */
#include "platform/backends/web/WebViewOverlay.hpp"

#include <emscripten.h>

#include <algorithm>

#include "platform/backends/web/WebBackend.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/backends/web/WebInput.hpp"

namespace plat::web {

void OverlayPresenter::load(WebView& view, const std::string& address) {
    bool web = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
    if (!web) return;
    showing_ = &view;
    opened_ = true;
    pending_ = address;
}

void OverlayPresenter::removed(WebView& view) {
    // Another view's later load takes the frame over, so removing the earlier view must leave it
    // open.
    if (showing_ != &view) return;
    showing_ = nullptr;
    host::webViewClose();
}

void OverlayPresenter::place(const CanvasFit& fit) {
    if (!showing_) return;
    Rect local = showing_->localBounds();
    // The view's box on the canvas, in CSS pixels.
    Affine world = fit.viewport.transform() * Affine::world(*showing_);
    Point a = world.apply({local.xMin, local.yMin}), b = world.apply({local.xMax, local.yMax});
    // A negative scale can swap the corners: a.x = 300 and b.x = 100 at ratio 2 give xMin 50, xMax
    // 150.
    Rect box{std::min(a.x, b.x) / fit.ratio, std::min(a.y, b.y) / fit.ratio,
             std::max(a.x, b.x) / fit.ratio, std::max(a.y, b.y) / fit.ratio};
    if (opened_) {
        host::webViewOpen(pending_, box);
        opened_ = false;
        box_ = box;
    } else if (box.xMin != box_.xMin || box.yMin != box_.yMin || box.xMax != box_.xMax ||
               box.yMax != box_.yMax) {
        host::webViewMove(box);
        box_ = box;
    }
}

}  // namespace plat::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void cpr_webview_closed() {
    auto* b = plat::web::WebBackend::current();
    if (b && b->webViews()) b->webViews()->closedByUser();
}

}  // extern "C"

/*
 * Links web views in the display tree to an optional presenter. WebViews creates each view, puts
 * it in a parent or the stage and lists it as showing; a view's requests then go through its
 * owner, which records and traces the address and passes it to the presenter if one is set.
 * Removal or destruction takes the view off the list.
 */
#include "platform/media/WebView.hpp"

#include <algorithm>

#include "platform/core/Platform.hpp"

namespace plat {

WebView::WebView(WebViews& owner, double x0, double y0, double width, double height)
    : DisplayObject(DisplayKind::Native), owner_(&owner) {
    x = x0;
    y = y0;
    width_ = width;
    height_ = height;
}

WebView::~WebView() {
    if (owner_) owner_->removing(*this);
}

void WebView::request(std::string address) {
    address_ = std::move(address);
    if (owner_ && !isRemoved()) owner_->loading(*this, address_);
}

void WebView::markRemoved() {
    DisplayObject::markRemoved();
    if (owner_) owner_->removing(*this);
    // Cleared only after the owner has been told; from here on request() just stores the address,
    // and the destructor has nobody left to report to.
    owner_ = nullptr;
}

WebViews::WebViews(Platform& platform) : platform_(platform) {}

WebViews::~WebViews() {
    // Views may outlive the service (the stage goes last); they stop reporting here.
    for (WebView* view : showing_)
        view->owner_ = nullptr;
}

void WebViews::setPresenter(std::unique_ptr<WebViewPresenter> presenter) {
    presenter_ = std::move(presenter);
}

WebViewPtr WebViews::create(double x, double y, double width, double height, Group* parent) {
    auto view = std::make_shared<WebView>(*this, x, y, width, height);
    view->name = "webView";
    (parent ? *parent : platform_.stage()).insert(view);
    showing_.push_back(view.get());
    if (presenter_) presenter_->created(*view);
    return view;
}

void WebViews::loading(WebView& view, const std::string& address) {
    requested_.push_back(address);
    platform_.console().trace(Trace::Net, "webView load " + address);
    if (presenter_) presenter_->load(view, address);
}

void WebViews::removing(WebView& view) {
    auto it = std::find(showing_.begin(), showing_.end(), &view);
    // A view that is no longer listed is ignored, so the presenter hears of each removal once.
    if (it == showing_.end()) return;
    showing_.erase(it);
    if (presenter_) presenter_->removed(view);
}

}  // namespace plat

// A web view: a native panel at a position and size in content units that shows an address.
// It is a display object (kind Native) so that it is placed and removed like any other; a
// presenter (a browser panel on the desktop) shows it. Headless, it only records what it was
// asked to load.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Display.hpp"

namespace plat {

class Platform;
class WebViews;

class WebView : public DisplayObject {
  public:
    WebView(WebViews& owner, double x, double y, double width, double height);
    ~WebView() override;

    void request(std::string address);
    // The address last requested; empty before the first request.
    const std::string& address() const { return address_; }
    std::string shows() const override { return address_; }

  protected:
    void markRemoved() override;

  private:
    friend class WebViews;
    WebViews* owner_;
    std::string address_;
};

using WebViewPtr = std::shared_ptr<WebView>;

class WebViewPresenter {
  public:
    virtual ~WebViewPresenter() = default;
    virtual void created(WebView& view) = 0;
    virtual void load(WebView& view, const std::string& address) = 0;
    virtual void removed(WebView& view) = 0;
};

class WebViews {
  public:
    explicit WebViews(Platform& platform);
    ~WebViews();

    void setPresenter(std::unique_ptr<WebViewPresenter> presenter);
    // Creates a view centred at (x, y) in `parent` (the stage when none).
    WebViewPtr create(double x, double y, double width, double height, Group* parent = nullptr);
    // Views on screen now.
    const std::vector<WebView*>& showing() const { return showing_; }
    // Every address requested in this run, in order.
    const std::vector<std::string>& requested() const { return requested_; }

  private:
    friend class WebView;
    void loading(WebView& view, const std::string& address);
    void removing(WebView& view);

    Platform& platform_;
    std::unique_ptr<WebViewPresenter> presenter_;
    std::vector<WebView*> showing_;
    std::vector<std::string> requested_;
};

}  // namespace plat

// The page's input: touches (several fingers) and the mouse (one finger), keys, the page's
// visibility and the canvas's size changes, queued as the page reports them (HOST.md, "The
// exports") and served at the start of the next frame. While an alert is open its card takes
// every touch that begins on it and every key. Visibility becomes the app's suspend and
// resume, with the page's sound suspended while hidden.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/web/WebRenderer.hpp"
#include "platform/core/Display.hpp"

namespace plat {
class Platform;
}

namespace plat::web {

// How the content area lies on the canvas: fitted, centred, at the canvas's pixels.
struct CanvasFit {
    Viewport viewport;
    double ratio = 1;  // canvas pixels per CSS pixel

    void measure(const ContentArea& content);
    Point toContent(double cssX, double cssY) const;
};

class PageInput {
  public:
    void touch(int id, int phase, double cssX, double cssY);
    void key(const std::string& name, bool down);
    void visibility(bool visible);
    void resized();

    // Serves what was queued since the last frame; a resize measures `fit` again.
    void serve(Platform& platform, CanvasFit& fit);
    bool hidden() const { return hidden_; }

  private:
    struct Event {
        enum class Kind { Touch, Key, Visibility, Resize } kind;
        int id = 0;
        int phase = 0;
        double x = 0, y = 0;
        std::string key;
        bool flag = false;
    };
    void serveTouch(Platform& platform, const CanvasFit& fit, const Event& e);
    void serveKey(Platform& platform, const Event& e);
    void serveVisibility(Platform& platform, bool visible);

    std::vector<Event> events_;
    std::vector<Event> serving_;
    std::vector<std::uint64_t> touchesOnAlert_;
    bool hidden_ = false;
};

}  // namespace plat::web

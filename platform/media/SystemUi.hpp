// The small system indicators: the busy (activity) indicator and the status bar. The window
// backend draws them; headless they are only state.
#pragma once

namespace plat {

class Platform;

class BusyIndicator {
  public:
    explicit BusyIndicator(Platform&) {}
    void show() { showing_ = true; }
    void hide() { showing_ = false; }
    bool showing() const { return showing_; }

  private:
    bool showing_ = false;
};

class StatusBar {
  public:
    static constexpr double kHeight = 24.0;  // content units while shown

    explicit StatusBar(Platform&) {}
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool hidden() const { return hidden_; }
    // Height the bar takes at the top of the screen; 0 while hidden.
    double height() const { return hidden_ ? 0.0 : kHeight; }

  private:
    bool hidden_ = false;
};

}  // namespace plat

// A backend: where frames come from and where they go.
//
// The headless backend advances a virtual clock by one frame period per frame and shows
// nothing; the window backend paces frames by the display and draws the tree. A backend
// installs its drivers (sound output, renderer, alert presenter...) into the platform when it
// is attached; services that find no driver use their headless behaviour.
#pragma once

namespace plat {

class Platform;

class Backend {
  public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Whether frames run on a virtual clock and nothing is shown (only the headless backend).
    virtual bool headless() const { return false; }
    // Called once, when the platform is built, before any service exists.
    virtual void attach(Platform&) {}
    // Called before the platform's services are destroyed.
    virtual void detach(Platform&) {}
    // Loop time (ms) of the next frame; may wait for the display.
    virtual double nextFrameTime(Platform& platform) = 0;
    // Collects input into the platform's queues before the frame is served.
    virtual void pollInput(Platform&) {}
    // Shows the frame that was just served.
    virtual void present(Platform&) {}
};

}  // namespace plat

// Input: touches, taps and hardware keys, queued by the backend or the script and dispatched in
// the Input phase of the next frame.
//
// Touches. A touch is offered to the objects under its point from the top object down (the
// last drawn first; a group after its children); objects that are invisible or fully
// transparent, or lie below such a group, are skipped unless marked isHitTestable; containers
// and scroll views hit only inside their box. The first onTouch that answers true stops the
// touch. While a touch has focus (setFocus), its remaining events go to the focused object
// only. With multi-touch off (the default) only one touch is followed at a time: events of
// other touches that begin while it is down are dropped.
//
// Taps. A touch that ends within kTapDistance of where it began, within kTapTime, is also
// offered as a tap (onTap) to the objects under its point; taps within kMultiTapTime and
// kTapDistance of the previous one count up (numTaps 2 for a double tap).
//
// Keys. Key listeners are asked in the order added; the first that answers true handles the
// event. An unhandled release of the back key takes the platform's default action (on the
// desktop: nothing but a console line).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Display.hpp"
#include "platform/core/EventLoop.hpp"

namespace plat {

class Platform;

enum class KeyPhase { Down, Up };

struct KeyEvent {
    std::string keyName;  // "back", "volumeUp", "a", ...
    KeyPhase phase = KeyPhase::Down;
};

using KeyListener = std::function<bool(const KeyEvent&)>;

// "began", "moved", "ended", "cancelled".
const char* touchPhaseName(TouchPhase phase);

class Input {
  public:
    static constexpr double kTapDistance = 10.0;    // content units
    static constexpr double kTapTime = 500.0;       // ms from began to ended
    static constexpr double kMultiTapTime = 350.0;  // ms between taps counted together
    static constexpr const char* kBackKey = "back";

    explicit Input(Platform& platform);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Queued for the next frame's Input phase. Only phase, id and position matter; the
    // start position and time are filled in at dispatch.
    void queueTouch(TouchPhase phase, std::uint64_t id, double x, double y);
    void queueKey(std::string keyName, KeyPhase phase);
    // Dispatches everything queued now (the Input phase calls it; tests may too).
    void dispatchQueued();

    // Immediate dispatch; answers whether an object handled it.
    bool dispatchTouch(TouchPhase phase, std::uint64_t id, double x, double y);
    bool dispatchKey(const KeyEvent& event);

    // Focus: the remaining events of touch `id` go to `object` only; nullptr releases it.
    void setFocus(DisplayObject* object, std::uint64_t id);
    // Without multi-touch: focus for whatever touch is down.
    void setFocus(DisplayObject* object);
    DisplayObject* focus(std::uint64_t id) const;

    void setMultitouch(bool on);
    bool multitouch() const { return multitouch_; }

    ListenerId addKeyListener(KeyListener listener);
    void removeKeyListener(ListenerId id);
    // What an unhandled back key does; the default writes a console line.
    void setBackDefaultAction(std::function<void()> action) { backDefault_ = std::move(action); }

    // Objects under a content point that can receive touches, top first.
    std::vector<DisplayObject*> hitTest(Point content) const;
    // Touches that are down now.
    std::size_t touchesDown() const { return touches_.size(); }

  private:
    struct Queued {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        std::uint64_t id = 0;
        double x = 0.0, y = 0.0;
        KeyEvent key;
    };
    struct Down {
        double xStart = 0.0, yStart = 0.0;
        double startTime = 0.0;
        std::weak_ptr<DisplayObject> focus;
        bool focused = false;
    };

    bool offer(DisplayObject& object, const TouchEvent& event);
    void offerTap(const TouchEvent& ended);
    void traceTouch(const TouchEvent& event, const DisplayObject* handler);

    Platform& platform_;
    std::deque<Queued> queue_;
    std::unordered_map<std::uint64_t, Down> touches_;
    std::uint64_t primary_ = 0;  // the followed touch without multi-touch
    bool multitouch_ = false;
    std::vector<std::pair<ListenerId, KeyListener>> keyListeners_;
    ListenerId nextKeyId_ = 1;
    std::function<void()> backDefault_;
    ListenerId phase_ = 0;
    // The previous tap, for counting taps in a row.
    double lastTapTime_ = -1e9;
    double lastTapX_ = 0.0, lastTapY_ = 0.0;
    int lastTapCount_ = 0;
};

}  // namespace plat

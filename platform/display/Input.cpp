/*
 * Turns queued touches and keys into handler calls. Once a frame the Input phase service drains
 * queue_ through dispatchQueued; dispatchTouch follows a touch in touches_, gathers the objects
 * under it with collect and offers the event until one answers true, and a short, still touch goes
 * on to offerTap. Handlers run in the middle of this and may change the display tree, the touches
 * or the listeners, so the code holds shared pointers, works on copies and looks touches up again
 * after calling out.
 */
#include "platform/display/Input.hpp"

#include <cmath>
#include <string>

#include "platform/core/Platform.hpp"

namespace plat {

namespace {

// isHitTestable overrides both invisibility and zero alpha. In collect, skipping a group skips its
// whole subtree.
bool skipped(const DisplayObject& o) {
    return (!o.isVisible || o.alpha <= 0.0) && !o.isHitTestable;
}

bool clips(const DisplayObject& o) {
    return o.kind() == DisplayKind::Container || o.kind() == DisplayKind::ScrollView;
}

bool inside(const Rect& r, Point p) {
    return p.x >= r.xMin && p.x <= r.xMax && p.y >= r.yMin && p.y <= r.yMax;
}

bool hitsOwnArea(const DisplayObject& o, Point content) {
    Point local = o.contentToLocal(content);
    // A circle is tested by distance from its centre, so the corners of its bounding box miss.
    if (o.kind() == DisplayKind::Circle) {
        Rect r = o.localBounds();
        double cx = (r.xMin + r.xMax) / 2, cy = (r.yMin + r.yMax) / 2;
        return std::hypot(local.x - cx, local.y - cy) <= r.width() / 2;
    }
    return inside(o.localBounds(), local);
}

// Collects, top first, the objects under `content` that `wants`; answers whether anything of
// `o` lies under the point.
template <class Wants>
bool collect(DisplayObject& o, Point content, const Wants& wants, std::vector<DisplayPtr>& out) {
    if (skipped(o)) return false;
    bool hit = false;
    if (auto* group = dynamic_cast<Group*>(&o)) {
        bool ownArea = clips(o) && hitsOwnArea(o, content);
        // Outside a clipping group's box its children are not asked, even those that reach beyond
        // it.
        if (clips(o) && !ownArea) return false;
        const auto& children = group->children();
        // Later children are drawn on top, so they are visited first; the group itself is added
        // after them.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (collect(**it, content, wants, out)) hit = true;
        }
        // A group that does not clip has no area of its own and is hit only through a child. That
        // child counts even when `wants` refuses it, so a group's handler can catch touches on
        // plain children.
        hit = hit || ownArea;
    } else {
        hit = hitsOwnArea(o, content);
    }
    if (hit && wants(o)) out.push_back(o.shared_from_this());
    return hit;
}

std::string describe(const DisplayObject* o) {
    if (!o) return "none";
    if (!o->name.empty()) return o->name;
    std::string shown = o->shows();
    return shown.empty() ? "object" : "\"" + shown + "\"";
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "";
}

Input::Input(Platform& platform) : platform_(platform) {
    backDefault_ = [this] {
        platform_.console().line("Back key not handled: no default action on the desktop");
    };
    // The service captures `this`, so the destructor must remove it.
    phase_ = platform.loop().addPhaseService(FramePhase::Input,
                                             [this](const FrameEvent&) { dispatchQueued(); });
}

Input::~Input() {
    platform_.loop().removePhaseService(phase_);
}

void Input::queueTouch(TouchPhase phase, std::uint64_t id, double x, double y) {
    Queued q;
    q.phase = phase;
    q.id = id;
    q.x = x;
    q.y = y;
    queue_.push_back(std::move(q));
}

void Input::queueKey(std::string keyName, KeyPhase phase) {
    Queued q;
    q.isKey = true;
    q.key = {std::move(keyName), phase};
    queue_.push_back(std::move(q));
}

void Input::dispatchQueued() {
    // Events queued by handlers wait for the next frame.
    std::size_t count = queue_.size();
    // The count is fixed before the first handler runs; the empty check covers a handler that
    // calls dispatchQueued itself and drains the queue.
    for (std::size_t i = 0; i < count && !queue_.empty(); ++i) {
        Queued q = std::move(queue_.front());
        // Taken off before dispatch, so a nested call cannot deliver the same event twice.
        queue_.pop_front();
        platform_.loop().guarded([&] {
            if (q.isKey) {
                dispatchKey(q.key);
            } else {
                dispatchTouch(q.phase, q.id, q.x, q.y);
            }
        });
    }
}

// The pointers returned do not keep the objects alive; the shared references end with this call.
std::vector<DisplayObject*> Input::hitTest(Point content) const {
    std::vector<DisplayPtr> found;
    collect(
        platform_.stage(), content, [](const DisplayObject& o) { return bool(o.onTouch); }, found);
    std::vector<DisplayObject*> out;
    for (const auto& o : found)
        out.push_back(o.get());
    return out;
}

bool Input::offer(DisplayObject& object, const TouchEvent& event) {
    TouchEvent copy = event;
    // Each object gets its own copy, so `target` names the one being asked.
    copy.target = &object;
    return object.onTouch && object.onTouch(copy);
}

void Input::traceTouch(const TouchEvent& e, const DisplayObject* handler) {
    Console& console = platform_.console();
    if (!console.tracing(Trace::Touch)) return;
    console.line("touch " + std::string(touchPhaseName(e.phase)) + " id=" + std::to_string(e.id) +
                 " x=" + number(e.x) + " y=" + number(e.y) + " handled by " + describe(handler));
}

bool Input::dispatchTouch(TouchPhase phase, std::uint64_t id, double x, double y) {
    auto found = touches_.find(id);
    if (phase == TouchPhase::Began) {
        // A second Began for a touch already down is dropped and leaves its start point and time
        // as they were.
        if (found != touches_.end()) return false;
        if (!multitouch_ && !touches_.empty()) return false;
        Down down{x, y, platform_.now(), {}, false};
        found = touches_.emplace(id, down).first;
        if (!multitouch_) primary_ = id;
    } else if (found == touches_.end()) {
        // Also drops the later events of a touch that was refused when it began.
        return false;
    }
    TouchEvent event;
    event.phase = phase;
    event.id = id;
    event.x = x;
    event.y = y;
    event.xStart = found->second.xStart;
    event.yStart = found->second.yStart;
    event.time = platform_.now();
    bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;

    // Held to the end: a handler may remove its own object and drop the last reference to it
    // (a finger's proxy when the finger lifts), and the trace still names it.
    DisplayPtr handler;
    if (found->second.focused) {
        auto focus = found->second.focus.lock();
        // When the focused object is gone or removed, the event reaches nobody; it does not fall
        // back to the objects under the point.
        if (focus && !focus->isRemoved() && offer(*focus, event)) handler = std::move(focus);
    } else {
        std::vector<DisplayPtr> candidates;
        collect(
            platform_.stage(), {x, y}, [](const DisplayObject& o) { return bool(o.onTouch); },
            candidates);
        for (const auto& candidate : candidates) {
            if (candidate->isRemoved()) continue;
            // A handler before may have set a focus: the rest of the touch goes there.
            auto now = touches_.find(id);
            if (now != touches_.end() && now->second.focused) break;
            if (offer(*candidate, event)) {
                handler = candidate;
                break;
            }
        }
    }
    traceTouch(event, handler.get());
    if (ending) {
        auto down = touches_.find(id);
        // A cancelled touch is never a tap, and the limits are inclusive: from (100, 100) to (106,
        // 108) is exactly 10 and still counts. Whether onTouch handled the touch makes no
        // difference.
        bool tap = down != touches_.end() && phase == TouchPhase::Ended &&
                   std::hypot(x - down->second.xStart, y - down->second.yStart) <= kTapDistance &&
                   platform_.now() - down->second.startTime <= kTapTime;
        // Erased before the tap is offered, so tap handlers no longer see this touch as down.
        touches_.erase(id);
        if (tap) offerTap(event);
    }
    return handler != nullptr;
}

void Input::offerTap(const TouchEvent& ended) {
    double now = platform_.now();
    // Compared with the previous tap, not the first of the row: taps at 0, 300 and 600 ms count 1,
    // 2, 3.
    bool inRow = now - lastTapTime_ <= kMultiTapTime &&
                 std::hypot(ended.x - lastTapX_, ended.y - lastTapY_) <= kTapDistance;
    // The row is updated before any handler runs and even if no object takes the tap.
    lastTapCount_ = inRow ? lastTapCount_ + 1 : 1;
    lastTapTime_ = now;
    lastTapX_ = ended.x;
    lastTapY_ = ended.y;
    std::vector<DisplayPtr> candidates;
    collect(
        platform_.stage(), {ended.x, ended.y}, [](const DisplayObject& o) { return bool(o.onTap); },
        candidates);
    TapEvent tap{ended.x, ended.y, lastTapCount_, now, nullptr};
    for (const auto& candidate : candidates) {
        if (candidate->isRemoved()) continue;
        tap.target = candidate.get();
        // onTap is checked again, since a handler called before may have cleared it.
        if (candidate->onTap && candidate->onTap(tap)) break;
    }
}

void Input::setFocus(DisplayObject* object, std::uint64_t id) {
    auto found = touches_.find(id);
    if (found == touches_.end()) return;
    // The flag is kept apart from the weak pointer so that a focus whose object has died still
    // differs from no focus at all.
    found->second.focused = object != nullptr;
    found->second.focus = object ? object->weak_from_this() : std::weak_ptr<DisplayObject>();
}

void Input::setFocus(DisplayObject* object) {
    if (!multitouch_) {
        setFocus(object, primary_);
        return;
    }
    // With multi-touch on, every touch now down gets the focus; touches that begin later do not.
    for (auto& entry : touches_)
        setFocus(object, entry.first);
}

DisplayObject* Input::focus(std::uint64_t id) const {
    auto found = touches_.find(id);
    if (found == touches_.end() || !found->second.focused) return nullptr;
    // Null as well when the focused object no longer exists.
    return found->second.focus.lock().get();
}

void Input::setMultitouch(bool on) {
    multitouch_ = on;
}

ListenerId Input::addKeyListener(KeyListener listener) {
    ListenerId id = nextKeyId_++;
    keyListeners_.emplace_back(id, std::move(listener));
    return id;
}

// Removal during dispatchKey takes effect from the next key: the event under way is offered from a
// copy of the list.
void Input::removeKeyListener(ListenerId id) {
    std::erase_if(keyListeners_, [id](const auto& entry) { return entry.first == id; });
}

bool Input::dispatchKey(const KeyEvent& event) {
    // A listener may add or remove listeners while it is asked.
    auto listeners = keyListeners_;
    bool handled = false;
    for (auto& [id, listener] : listeners) {
        if (listener && listener(event)) {
            handled = true;
            break;
        }
    }
    platform_.console().trace(Trace::Touch, "key " + event.keyName +
                                                (event.phase == KeyPhase::Down ? " down" : " up") +
                                                (handled ? " handled" : " not handled"));
    // Acting on the release alone runs the default once per press. A listener that wants to
    // prevent it must answer true for the release; handling the press is not enough.
    if (!handled && event.keyName == kBackKey && event.phase == KeyPhase::Up && backDefault_) {
        backDefault_();
    }
    return handled;
}

}  // namespace plat

/*
 * Derives the frame on show from elapsed loop time instead of counting ticks, so a late tick skips
 * frames and does not slow the animation. play() and setFrame() back-date startedAt_ to agree with
 * frame_; step() turns the time since then into a frame and a cycle count through frameAt(), then
 * reports the change to onSpriteEvent. Frame numbers are 1-based within the sequence until
 * sheetFrame() converts them for drawing.
 */
#include "platform/display/Sprite.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Platform.hpp"
#include "platform/display/Placement.hpp"

namespace plat {

Sprite::Sprite(EventLoop& loop, std::shared_ptr<ImageSheet> sheet,
               std::vector<SpriteSequence> sequences)
    : DisplayObject(DisplayKind::Sprite),
      loop_(loop),
      sheet_(std::move(sheet)),
      sequences_(std::move(sequences)) {
    // current() indexes sequences_ unchecked, so the list must never be empty.
    if (sequences_.empty()) {
        SpriteSequence all;
        all.count = sheet_ ? std::max(1, sheet_->numFrames()) : 1;
        sequences_.push_back(all);
    }
    if (sheet_) setSize(sheet_->frameWidth(), sheet_->frameHeight());
}

Sprite::~Sprite() = default;

std::shared_ptr<Sprite> Sprite::create(Platform& platform, std::shared_ptr<ImageSheet> sheet,
                                       std::vector<SpriteSequence> sequences, Group* parent) {
    if (!sheet) return nullptr;
    auto sprite = std::make_shared<Sprite>(platform.loop(), std::move(sheet), std::move(sequences));
    // The constructor registers nothing with the loop; a sprite built without create() advances
    // only when step() is called by hand.
    detail::stepEveryFrame(platform.loop(), sprite, [](Sprite& s, double now) { s.step(now); });
    if (parent) parent->insert(sprite);
    return sprite;
}

const std::string& Sprite::sequence() const {
    return current().name;
}

int Sprite::numFrames() const {
    const SpriteSequence& s = current();
    return s.frames.empty() ? std::max(1, s.count) : static_cast<int>(s.frames.size());
}

int Sprite::sheetFrame() const {
    const SpriteSequence& s = current();
    // Both start and frame_ count from 1: start 5 with frame_ 3 gives sheet frame 7, returned as
    // 6.
    int sheetFrame1 = s.frames.empty() ? s.start + frame_ - 1 : s.frames[frame_ - 1];
    return std::max(0, sheetFrame1 - 1);
}

std::string Sprite::shows() const {
    return sheet_ ? sheet_->path() : std::string();
}

namespace {

// Frames shown per cycle (a bounce goes there and back) and the time of each, ms.
int cycleSteps(const SpriteSequence& s, int frames) {
    bool bounce = s.loopDirection == LoopDirection::Bounce && frames > 1;
    // A bounce shows its end frames once per cycle: 4 frames run 1 2 3 4 3 2, which is 6 steps. A
    // single frame would give 0 steps and a division by zero, hence the test above.
    return bounce ? 2 * frames - 2 : std::max(1, frames);
}
double stepTime(const SpriteSequence& s, int frames) {
    return std::max(1.0, s.time) / cycleSteps(s, frames);
}

}  // namespace

void Sprite::play() {
    if (playing_ || isRemoved()) return;
    playing_ = true;
    // A run that played out starts over; a paused one goes on from its frame.
    if (current().loopCount > 0 && cycles_ >= current().loopCount) frame_ = 1;
    // A resumed sprite counts its cycles afresh.
    cycles_ = 0;
    // With 250 ms steps, frame 3 puts the start 500 ms in the past. Only the frame is kept, so a
    // bounce paused on its way back resumes on its way forward.
    startedAt_ = loop_.now() - (frame_ - 1) * stepTime(current(), numFrames());
    if (onSpriteEvent) onSpriteEvent({SpritePhase::Began, this});
}

void Sprite::pause() {
    playing_ = false;
}

bool Sprite::setSequence(const std::string& name) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].name != name) continue;
        sequenceIndex_ = i;
        playing_ = false;
        frame_ = 1;
        cycles_ = 0;
        return true;
    }
    return false;
}

void Sprite::setFrame(int frame) {
    frame_ = std::clamp(frame, 1, numFrames());
    cycles_ = 0;
    if (playing_) startedAt_ = loop_.now() - (frame_ - 1) * stepTime(current(), numFrames());
}

int Sprite::frameAt(double elapsed, int& cycles) const {
    const SpriteSequence& s = current();
    int n = numFrames();
    int steps = cycleSteps(s, n);
    auto stepIndex = static_cast<long long>(std::floor(std::max(0.0, elapsed) / stepTime(s, n)));
    cycles = static_cast<int>(stepIndex / steps);
    int position = static_cast<int>(stepIndex % steps);
    // On the way back with n = 4, position 4 gives frame 3 and position 5 gives frame 2.
    return position < n ? position + 1 : 2 * n - position - 1;
}

void Sprite::step(double now) {
    if (!playing_) return;
    if (isRemoved()) {
        playing_ = false;
        return;
    }
    int cycles = 0;
    int frame = frameAt(now - startedAt_, cycles);
    const SpriteSequence& s = current();
    // Tested before frame_ is updated, because frameAt() has already wrapped into the cycle after
    // the last. All state is settled before the Ended call, so the listener may call play() again.
    if (s.loopCount > 0 && cycles >= s.loopCount) {
        playing_ = false;
        bool bounce = s.loopDirection == LoopDirection::Bounce && numFrames() > 1;
        frame_ = bounce ? 1 : numFrames();
        cycles_ = s.loopCount;
        if (onSpriteEvent) onSpriteEvent({SpritePhase::Ended, this});
        return;
    }
    bool looped = cycles != cycles_;
    bool moved = frame != frame_;
    frame_ = frame;
    cycles_ = cycles;
    if (!onSpriteEvent) return;
    // At most one event goes out per step, however many frames were skipped, and Loop takes
    // precedence over Next.
    if (looped) {
        onSpriteEvent({SpritePhase::Loop, this});
    } else if (moved) {
        onSpriteEvent({SpritePhase::Next, this});
    }
}

}  // namespace plat

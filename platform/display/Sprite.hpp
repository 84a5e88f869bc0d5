// Animated images: runs of sheet frames played on the loop clock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Display.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/display/ImageSheet.hpp"

namespace plat {

class Platform;

enum class LoopDirection { Forward, Bounce };

// A named run of sheet frames: `count` frames from `start`, or an explicit list of frames
// (1-based sheet frames), played over `time` ms per cycle, `loopCount` cycles (0: forever).
struct SpriteSequence {
    std::string name = "default";
    int start = 1;
    int count = 1;
    std::vector<int> frames;
    double time = 1000.0;  // ms per cycle
    int loopCount = 0;
    LoopDirection loopDirection = LoopDirection::Forward;
};

enum class SpritePhase { Began, Next, Loop, Ended };
struct SpriteEvent {
    SpritePhase phase = SpritePhase::Began;
    class Sprite* target = nullptr;
};

// An animated image: shows one frame of its sheet at a time, at the frame's size. Frames
// advance on the loop clock while playing; a sprite that is removed stops.
class Sprite : public DisplayObject {
  public:
    Sprite(EventLoop& loop, std::shared_ptr<ImageSheet> sheet,
           std::vector<SpriteSequence> sequences);
    ~Sprite() override;
    // nullptr without a sheet; with no sequence given, one plays every frame once a second.
    static std::shared_ptr<Sprite> create(Platform& platform, std::shared_ptr<ImageSheet> sheet,
                                          std::vector<SpriteSequence> sequences = {},
                                          Group* parent = nullptr);

    void play();
    void pause();
    // Selects a sequence by name and rewinds it (paused); false for an unknown name.
    bool setSequence(const std::string& name);
    // Shows frame `frame` (1-based within the sequence); keeps playing from there if playing.
    void setFrame(int frame);

    bool isPlaying() const { return playing_; }
    const std::string& sequence() const;
    int frame() const { return frame_; }  // 1-based within the sequence
    int numFrames() const;                // of the current sequence
    // The sheet frame on screen, 0-based (for drawing).
    int sheetFrame() const;
    const std::shared_ptr<ImageSheet>& sheet() const { return sheet_; }
    std::string shows() const override;

    std::function<void(const SpriteEvent&)> onSpriteEvent;

    // Advances the animation to loop time `now`; create() has the loop call it every frame.
    void step(double now);

  private:
    int frameAt(double elapsed, int& cycles) const;
    const SpriteSequence& current() const { return sequences_[sequenceIndex_]; }

    EventLoop& loop_;
    std::shared_ptr<ImageSheet> sheet_;
    std::vector<SpriteSequence> sequences_;
    std::size_t sequenceIndex_ = 0;
    int frame_ = 1;
    int cycles_ = 0;
    bool playing_ = false;
    double startedAt_ = 0.0;  // loop time that frame 1 of cycle 0 would have started, ms
};

}  // namespace plat

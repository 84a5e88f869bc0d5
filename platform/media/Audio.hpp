// Sound: numbered channels (1..kChannels), each with a volume, playing one sound at a time.
//
// A sound is loaded whole (short effects) or streamed (music) from a file of the app's
// directories; loading reads its duration once. play() starts it on a channel (or the first
// free one) once, a number of extra times, or without end, optionally fading in from silence to
// the channel volume. Every play ends with exactly one end notice: `completed` when it played
// out, not completed when it was stopped (or replaced by another play on its channel). The
// notice of a stop is given inside stop(); a played-out notice arrives on the event thread.
// Paused time does not count: resume() continues where pause() left off.
//
// The output is a driver. Without one installed, the headless driver plays on the loop's
// clock, so a sound ends exactly its real duration after it started (plus paused time).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/EventLoop.hpp"
#include "platform/core/Files.hpp"

namespace plat {

class Platform;

struct SoundData {
    std::string name;  // as the app named it ("Sounds/beat.mp3")
    std::filesystem::path path;
    bool streamed = false;
    double duration = 0.0;          // ms, one pass
    std::shared_ptr<void> decoded;  // what the driver keeps to play it
};
using Sound = std::shared_ptr<const SoundData>;

struct SoundEnded {
    int channel = 0;
    std::string name;
    bool completed = false;  // false: stopped before its end
};

struct PlayOptions {
    int channel = 0;      // 0: the first free channel
    int loops = 0;        // extra passes; -1: without end
    double fadeIn = 0.0;  // ms from silence to the channel volume
    std::function<void(const SoundEnded&)> onComplete;
};

// Where sound goes. Calls come from the event thread; `playedOut` may be called from any
// thread (the audio thread's report is queued onto the loop).
class AudioDriver {
  public:
    virtual ~AudioDriver() = default;
    // Opens a file and measures one pass; false when it cannot be read as sound.
    virtual bool load(SoundData& sound) = 0;
    // `play` identifies this play in the played-out report.
    virtual void play(int channel, const SoundData& sound, int loops, double fadeIn,
                      std::uint64_t play) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    virtual void stop(int channel) = 0;
    virtual void setVolume(int channel, double volume) = 0;

    std::function<void(int channel, std::uint64_t play)> playedOut;
};

// Plays on the loop clock with the real durations of the files (decoded once per file).
class HeadlessAudioDriver : public AudioDriver {
  public:
    explicit HeadlessAudioDriver(EventLoop& loop) : loop_(loop) {}
    ~HeadlessAudioDriver() override;
    bool load(SoundData& sound) override;
    void play(int channel, const SoundData& sound, int loops, double fadeIn,
              std::uint64_t play) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void stop(int channel) override;
    void setVolume(int, double) override {}

  private:
    struct Running {
        TimerId timer = 0;  // 0: plays without end
        std::uint64_t play = 0;
    };
    void schedule(int channel, Running& running, double after);

    EventLoop& loop_;
    std::unordered_map<std::string, double> durations_;
    std::unordered_map<int, Running> running_;
};

// What the system knows of sound files: the desktop decodes them (MP3 through libmpg123,
// WAV/OGG/FLAC through libsndfile), the browser takes the durations its site's build measured.
class SoundFileDriver {
  public:
    static constexpr const char* kDriverName = "SoundFileDriver";
    virtual ~SoundFileDriver() = default;
    // One pass in ms; nothing when the file cannot be decoded.
    virtual std::optional<double> duration(const std::filesystem::path& path) = 0;
};

// Duration of one pass of a sound file in ms; nothing when it cannot be decoded.
std::optional<double> soundFileDuration(const std::filesystem::path& path);

class Audio {
  public:
    static constexpr int kChannels = 32;

    explicit Audio(Platform& platform);
    Audio(Platform& platform, std::unique_ptr<AudioDriver> driver);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Nothing when the file is missing or not sound.
    Sound loadSound(std::string_view name, Directory dir = Directory::Resource);
    Sound loadStream(std::string_view name, Directory dir = Directory::Resource);

    // The channel it plays on; 0 when nothing plays (no sound, bad or no free channel).
    int play(const Sound& sound, PlayOptions options = {});
    // Each answers whether it acted; channel 0 acts on every channel.
    bool pause(int channel);
    bool resume(int channel);
    bool stop(int channel);

    void setVolume(double volume, int channel);  // 0..1; channel 0: every channel
    double volume(int channel) const;
    // The channel volume as heard now, with the fade-in applied.
    double level(int channel) const;

    bool isPlaying(int channel) const;  // playing and not paused
    bool isPaused(int channel) const;
    bool isActive(int channel) const { return isPlaying(channel) || isPaused(channel); }
    // Loop time played of the current play (paused time excluded), ms.
    double elapsed(int channel) const;
    // Position within the current pass, ms.
    double position(int channel) const;
    std::string playingName(int channel) const;
    int freeChannel() const;  // 0 when every channel is busy

  private:
    struct Channel {
        Sound sound;
        std::uint64_t play = 0;  // 0: idle
        bool paused = false;
        int loops = 0;
        double fadeIn = 0.0;
        double startedAt = 0.0;  // loop time the play would have started, paused time removed
        double pausedAt = 0.0;
        double volume = 1.0;
        std::function<void(const SoundEnded&)> onComplete;
    };
    Sound load(std::string_view name, Directory dir, bool streamed);
    Channel* channelAt(int channel);
    const Channel* channelAt(int channel) const;
    void finish(int channel, bool completed);
    void onPlayedOut(int channel, std::uint64_t play);
    void trace(const char* what, int channel, const Channel& c) const;

    Platform& platform_;
    std::unique_ptr<AudioDriver> driver_;
    std::array<Channel, kChannels + 1> channels_;  // index 0 unused
    std::uint64_t nextPlay_ = 1;
};

}  // namespace plat

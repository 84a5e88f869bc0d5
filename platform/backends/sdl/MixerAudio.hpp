// Sound output through SDL2_mixer: every sound is decoded whole into a chunk (MP3, OGG, WAV),
// so that every numbered channel can play music or effects alike, with its own volume,
// fade-in, pause and resume. A sound that plays out is reported on the event thread; a stopped
// or replaced one is not (the sound service gives that notice itself).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/media/Audio.hpp"

namespace plat::sdl {

class MixerAudioDriver : public AudioDriver {
  public:
    // Opens the audio device; nothing when there is none (the headless driver then stands in).
    static std::unique_ptr<MixerAudioDriver> open(EventLoop& loop, std::string& why);
    ~MixerAudioDriver() override;

    bool load(SoundData& sound) override;
    void play(int channel, const SoundData& sound, int loops, double fadeIn,
              std::uint64_t play) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void stop(int channel) override;
    void setVolume(int channel, double volume) override;

    // Silences every channel without notices and closes the device (the window closing).
    void shutdown();

  private:
    explicit MixerAudioDriver(EventLoop& loop) : loop_(loop) {}
    static void channelDone(int channel);

    EventLoop& loop_;
    bool open_ = false;
    int frequency_ = 0, outputChannels_ = 0, bytesPerSample_ = 0;
    // The play each mixer channel is running (0: none to report); read by the audio thread.
    std::unique_ptr<std::atomic<std::uint64_t>[]> plays_;
};

}  // namespace plat::sdl

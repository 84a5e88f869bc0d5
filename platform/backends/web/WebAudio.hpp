// Sound through the page's Web Audio: each sound is fetched and decoded by the page on first
// load; its duration is the one the site's build measured. The page reports a play that
// played out through cpr_sound_ended, heard on the loop in the completion phase.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/media/Audio.hpp"

namespace plat::web {

class WebAudioDriver : public AudioDriver {
  public:
    bool load(SoundData& sound) override;
    void play(int channel, const SoundData& sound, int loops, double fadeIn,
              std::uint64_t play) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void stop(int channel) override;
    void setVolume(int channel, double volume) override;

    // Silences every channel (the app ends).
    static void stopAll();

  private:
    double volume(int channel) const;

    std::unordered_map<std::string, int> ids_;
    std::unordered_map<int, double> volumes_;
};

}  // namespace plat::web

/*
 * Plays sounds through the page. Loading gives each sound name a number and has the page load it
 * once; playing sends that number with the channel's volume. When the page reports a play as
 * ended, the report is posted to the loop and reaches playedOut there.
 */
#include "platform/backends/web/WebAudio.hpp"

#include <emscripten.h>

#include "platform/backends/web/WebBackend.hpp"
#include "platform/backends/web/WebHost.hpp"
#include "platform/core/Platform.hpp"

namespace plat::web {

bool WebAudioDriver::load(SoundData& sound) {
    std::optional<double> duration = soundFileDuration(sound.path);
    if (!duration) return false;
    sound.duration = *duration;
    // Numbers start at 1, so the third new name gets 3. They stay unique only while no name is
    // erased from ids_.
    auto it = ids_.find(sound.name);
    if (it == ids_.end()) {
        it = ids_.emplace(sound.name, static_cast<int>(ids_.size()) + 1).first;
        host::soundLoad(it->second, "assets/" + host::encodePath(sound.name));
    }
    sound.decoded = std::make_shared<int>(it->second);
    return true;
}

void WebAudioDriver::play(int channel, const SoundData& sound, int loops, double fadeIn,
                          std::uint64_t play) {
    // The cast is unchecked: decoded must hold the int that load stored. 0 stands for a sound
    // without one.
    int id = sound.decoded ? *std::static_pointer_cast<int>(sound.decoded) : 0;
    host::soundPlay(channel, id, loops, fadeIn, volume(channel), static_cast<double>(play));
}

void WebAudioDriver::pause(int channel) {
    host::soundPause(channel);
}

void WebAudioDriver::resume(int channel) {
    host::soundResume(channel);
}

void WebAudioDriver::stop(int channel) {
    host::soundStop(channel);
}

void WebAudioDriver::setVolume(int channel, double volume) {
    // Kept so that play can send it with later sounds; a channel never set plays at 1.0.
    volumes_[channel] = volume;
    host::soundVolume(channel, volume);
}

void WebAudioDriver::stopAll() {
    for (int channel = 1; channel <= Audio::kChannels; ++channel)
        host::soundStop(channel);
}

double WebAudioDriver::volume(int channel) const {
    auto it = volumes_.find(channel);
    return it == volumes_.end() ? 1.0 : it->second;
}

}  // namespace plat::web

using plat::web::WebBackend;

// The page's sound reports (HOST.md, "The exports").
extern "C" {

EMSCRIPTEN_KEEPALIVE void cpr_sound_ended(int channel, double play) {
    auto* b = WebBackend::current();
    if (!b) return;
    // The play number travels as a double, exact up to 2^53.
    auto id = static_cast<std::uint64_t>(play);
    // Heard on the loop, in the completion phase, as every driver's report is.
    b->platform().loop().post([b, channel, id] {
        // Looked up when the callback runs, since the driver may be null by then.
        plat::web::WebAudioDriver* audio = b->audio();
        if (audio && audio->playedOut) audio->playedOut(channel, id);
    });
}

EMSCRIPTEN_KEEPALIVE void cpr_sound_loaded(int, int, double) {}

}  // extern "C"

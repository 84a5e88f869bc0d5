/*
 * Plays decoded chunks on numbered mixer channels and passes the end of a sound from the audio
 * thread to the event loop. The table plays_ links the two threads: play() writes an id there
 * before starting a channel, and channelDone() swaps it for 0 and posts the notice. stop() and
 * shutdown() write 0 before they halt, so their halts report nothing. open() has to succeed first,
 * because only it makes a driver.
 */
#include "platform/backends/sdl/MixerAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace plat::sdl {

namespace {

constexpr int kFrequency = 44100;                     // Hz
constexpr int kBufferFrames = 1024;                   // about 23 ms of latency
constexpr int kMixerChannels = Audio::kChannels + 1;  // the service counts from 1

// SDL2_mixer reports a finished channel through one process-wide function without context,
// so the driver that opened the device is kept here while it is open.
std::atomic<MixerAudioDriver*> openDriver{nullptr};

}  // namespace

std::unique_ptr<MixerAudioDriver> MixerAudioDriver::open(EventLoop& loop, std::string& why) {
    if (openDriver.load()) {
        why = "the audio device is in use by another platform";
        return nullptr;
    }
    // From here each failure undoes the steps before it, and the error text is taken before the
    // teardown calls can replace it.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerAudioDriver> driver(new MixerAudioDriver(loop));
    driver->open_ = true;
    Uint16 format = 0;
    // The spec of the opened device is kept because load() turns byte counts into time with it.
    Mix_QuerySpec(&driver->frequency_, &format, &driver->outputChannels_);
    driver->bytesPerSample_ = SDL_AUDIO_BITSIZE(format) / 8;
    Mix_AllocateChannels(kMixerChannels);
    driver->plays_ = std::make_unique<std::atomic<std::uint64_t>[]>(kMixerChannels);
    // plays_ must exist before the driver is published and the callback set, as channelDone()
    // indexes it at once.
    openDriver.store(driver.get());
    Mix_ChannelFinished(&MixerAudioDriver::channelDone);
    return driver;
}

MixerAudioDriver::~MixerAudioDriver() {
    shutdown();
}

void MixerAudioDriver::shutdown() {
    if (!open_) return;
    for (int c = 0; c < kMixerChannels; ++c)
        plays_[c].store(0);
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    openDriver.store(nullptr);
    open_ = false;
}

// On the audio thread (or inside a halt on the event thread).
void MixerAudioDriver::channelDone(int channel) {
    MixerAudioDriver* driver = openDriver.load();
    if (!driver || channel < 0 || channel >= kMixerChannels) return;
    // The exchange hands each id out once, even when a halt and a natural end meet.
    std::uint64_t play = driver->plays_[channel].exchange(0);
    if (play == 0) return;
    driver->loop_.post([driver, channel, play] {
        if (driver->playedOut) driver->playedOut(channel, play);
    });
}

bool MixerAudioDriver::load(SoundData& sound) {
    Mix_Chunk* chunk = Mix_LoadWAV(sound.path.string().c_str());
    if (!chunk) return false;
    // Chunks are held in the device's format: at 44100 Hz, 2 channels and 2 bytes a sample, 352800
    // bytes give 2000 ms.
    double bytesPerSecond = static_cast<double>(frequency_) * outputChannels_ * bytesPerSample_;
    sound.duration = bytesPerSecond > 0 ? chunk->alen * 1000.0 / bytesPerSecond : 0.0;
    sound.decoded =
        std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
    return true;
}

void MixerAudioDriver::play(int channel, const SoundData& sound, int loops, double fadeIn,
                            std::uint64_t play) {
    if (!open_ || channel <= 0 || channel >= kMixerChannels || !sound.decoded) return;
    stop(channel);
    auto* chunk = static_cast<Mix_Chunk*>(sound.decoded.get());
    // Stored before the start, since a very short sound could end on the audio thread before a
    // later store.
    plays_[channel].store(play);
    int started = fadeIn > 0 ? Mix_FadeInChannel(channel, chunk, loops, static_cast<int>(fadeIn))
                             : Mix_PlayChannel(channel, chunk, loops);
    if (started < 0) {
        // Nothing plays, so nothing will finish: report the end now rather than never.
        channelDone(channel);
    }
}

void MixerAudioDriver::pause(int channel) {
    // plays_ keeps its id while paused, so the end is still reported after a resume.
    if (open_) Mix_Pause(channel);
}

void MixerAudioDriver::resume(int channel) {
    if (open_) Mix_Resume(channel);
}

void MixerAudioDriver::stop(int channel) {
    if (!open_ || channel <= 0 || channel >= kMixerChannels) return;
    plays_[channel].store(0);
    Mix_HaltChannel(channel);
}

void MixerAudioDriver::setVolume(int channel, double volume) {
    if (!open_ || channel <= 0 || channel >= kMixerChannels) return;
    // The range 0 to 1 maps to the mixer's 0 to 128, so 0.5 becomes 64.
    Mix_Volume(channel,
               static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
}

}  // namespace plat::sdl

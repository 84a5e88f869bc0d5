/*
 * Plays sounds on numbered channels through a driver, which reports back when a sound has run out.
 * Each play gets its own number, kept in the channel and handed to the driver; the report brings
 * it back, so onPlayedOut() can drop one that belongs to an earlier play. A play number of 0 marks
 * a channel as free, and finish() is where a busy channel returns to that state. Times and fade
 * levels are computed from the platform clock, not asked of the driver. The headless driver
 * produces no sound and lets loop timers stand for playback.
 */
#include "platform/media/Audio.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/core/Drivers.hpp"
#include "platform/core/Platform.hpp"

namespace plat {

namespace fs = std::filesystem;

std::optional<double> soundFileDuration(const fs::path& path) {
    return driver<SoundFileDriver>().duration(path);
}

// --- headless driver ---

HeadlessAudioDriver::~HeadlessAudioDriver() {
    // The timer callbacks hold a pointer to this driver, so none may outlive it.
    for (auto& [channel, running] : running_)
        loop_.cancelTimer(running.timer);
}

bool HeadlessAudioDriver::load(SoundData& sound) {
    std::string key = sound.path.string();
    auto it = durations_.find(key);
    // Each file is measured once per path. A failure is not remembered, so a later load tries the
    // file again.
    if (it == durations_.end()) {
        std::optional<double> duration = soundFileDuration(sound.path);
        if (!duration) return false;
        it = durations_.emplace(key, *duration).first;
    }
    sound.duration = it->second;
    return true;
}

void HeadlessAudioDriver::schedule(int channel, Running& running, double after) {
    // The callback keeps the number, not the entry: by the time it fires, the entry may be gone or
    // belong to a newer play.
    std::uint64_t play = running.play;
    running.timer = loop_.performWithDelay(after, [this, channel, play](const TimerEvent&) {
        auto it = running_.find(channel);
        if (it == running_.end() || it->second.play != play) return;
        // Erased before the report, because the listener it reaches may start a new sound on this
        // channel, whose entry must survive.
        running_.erase(it);
        if (playedOut) playedOut(channel, play);
    });
}

void HeadlessAudioDriver::play(int channel, const SoundData& sound, int loops, double,
                               std::uint64_t play) {
    // Cancels the timer of the previous play, which would otherwise still be pending when its
    // entry is overwritten.
    stop(channel);
    Running& running = running_[channel];
    running.play = play;
    // An endless play keeps its entry but has no timer, which is why pause(), resume() and stop()
    // test for one.
    if (loops < 0) return;  // without end: no played-out report
    // loops counts the repeats after the first pass: 1500 ms with loops 2 reports after 4500 ms.
    schedule(channel, running, sound.duration * (loops + 1));
}

void HeadlessAudioDriver::pause(int channel) {
    auto it = running_.find(channel);
    if (it == running_.end() || it->second.timer == 0) return;
    loop_.pauseTimer(it->second.timer);
}

void HeadlessAudioDriver::resume(int channel) {
    auto it = running_.find(channel);
    if (it == running_.end() || it->second.timer == 0) return;
    loop_.resumeTimer(it->second.timer);
}

void HeadlessAudioDriver::stop(int channel) {
    auto it = running_.find(channel);
    if (it == running_.end()) return;
    if (it->second.timer) loop_.cancelTimer(it->second.timer);
    running_.erase(it);
}

// --- the service ---

Audio::Audio(Platform& platform)
    : Audio(platform, std::make_unique<HeadlessAudioDriver>(platform.loop())) {}

Audio::Audio(Platform& platform, std::unique_ptr<AudioDriver> driver)
    : platform_(platform), driver_(std::move(driver)) {
    // A report from the driver's own thread waits for the event thread.
    driver_->playedOut = [this, loopThread = std::this_thread::get_id()](int channel,
                                                                         std::uint64_t play) {
        // The constructing thread is taken for the event thread, so the service has to be created
        // there.
        if (std::this_thread::get_id() == loopThread) {
            onPlayedOut(channel, play);
        } else {
            // The channel may be stopped or reused before the posted call runs; the play number
            // reveals that.
            platform_.loop().post([this, channel, play] { onPlayedOut(channel, play); });
        }
    };
}

Audio::~Audio() {
    // The callback points at this object, while the driver is destroyed only after this body has
    // run.
    driver_->playedOut = nullptr;
}

Sound Audio::load(std::string_view name, Directory dir, bool streamed) {
    auto sound = std::make_shared<SoundData>();
    sound->name = std::string(name);
    sound->path = platform_.files().pathFor(name, dir);
    sound->streamed = streamed;
    // A sound that fails to load is null, which play() answers with channel 0.
    if (!driver_->load(*sound)) return nullptr;
    return sound;
}

Sound Audio::loadSound(std::string_view name, Directory dir) {
    return load(name, dir, false);
}
Sound Audio::loadStream(std::string_view name, Directory dir) {
    return load(name, dir, true);
}

// Channels run from 1 and index the array directly. 0 is no channel of its own: play() reads it as
// any free one, and pause(), resume(), stop() and setVolume() as all of them.
Audio::Channel* Audio::channelAt(int channel) {
    return channel >= 1 && channel <= kChannels ? &channels_[static_cast<std::size_t>(channel)]
                                                : nullptr;
}

const Audio::Channel* Audio::channelAt(int channel) const {
    return channel >= 1 && channel <= kChannels ? &channels_[static_cast<std::size_t>(channel)]
                                                : nullptr;
}

int Audio::freeChannel() const {
    for (int c = 1; c <= kChannels; ++c) {
        // A paused channel still has its play number and so counts as taken. The lowest free one
        // is chosen.
        if (channels_[static_cast<std::size_t>(c)].play == 0) return c;
    }
    return 0;
}

void Audio::trace(const char* what, int channel, const Channel& c) const {
    Console& console = platform_.console();
    if (!console.tracing(Trace::Sound)) return;
    console.line(std::string("sound ") + what + " " + std::to_string(channel) + " " +
                 (c.sound ? c.sound->name : std::string()));
}

int Audio::play(const Sound& sound, PlayOptions options) {
    if (!sound) return 0;
    int channel = options.channel == 0 ? freeChannel() : options.channel;
    Channel* c = channelAt(channel);
    if (!c) return 0;
    if (c->play != 0) {
        driver_->stop(channel);
        // The listener of the sound being replaced hears that it ended without completing.
        finish(channel, false);
    }
    c->sound = sound;
    // From here on, a late report for the channel's previous play no longer matches.
    c->play = nextPlay_++;
    c->paused = false;
    c->loops = options.loops;
    c->fadeIn = std::max(0.0, options.fadeIn);
    c->startedAt = platform_.now();
    c->onComplete = std::move(options.onComplete);
    trace("play", channel, *c);
    // The channel is filled in before the driver starts, so even a report made during this call
    // finds its play number. The channel's volume is left as last set.
    driver_->play(channel, *sound, c->loops, c->fadeIn, c->play);
    return channel;
}

void Audio::finish(int channel, bool completed) {
    Channel* c = channelAt(channel);
    if (!c || c->play == 0) return;
    trace(completed ? "end" : "stop", channel, *c);
    SoundEnded ended{channel, c->sound ? c->sound->name : std::string(), completed};
    // The listener is taken out and the channel freed before it is called, so it sees the channel
    // as idle and can start another sound on it. The event copies the name first because the sound
    // is released here.
    auto notify = std::move(c->onComplete);
    c->onComplete = nullptr;
    c->sound.reset();
    c->play = 0;
    c->paused = false;
    if (notify) platform_.loop().guarded([&] { notify(ended); });
}

// If play 7 was replaced by play 8 on the same channel, a report for 7 arriving late must not end
// 8.
void Audio::onPlayedOut(int channel, std::uint64_t play) {
    Channel* c = channelAt(channel);
    if (!c || c->play != play) return;  // stopped or replaced meanwhile
    finish(channel, true);
}

bool Audio::pause(int channel) {
    if (channel == 0) {
        bool any = false;
        // The call stands before the "or": the other way round, the first success would skip the
        // remaining channels.
        for (int ch = 1; ch <= kChannels; ++ch)
            any = pause(ch) || any;
        return any;
    }
    Channel* c = channelAt(channel);
    if (!c || c->play == 0 || c->paused) return false;
    c->paused = true;
    c->pausedAt = platform_.now();
    trace("pause", channel, *c);
    driver_->pause(channel);
    return true;
}

bool Audio::resume(int channel) {
    if (channel == 0) {
        bool any = false;
        for (int ch = 1; ch <= kChannels; ++ch)
            any = resume(ch) || any;
        return any;
    }
    Channel* c = channelAt(channel);
    if (!c || c->play == 0 || !c->paused) return false;
    c->paused = false;
    // Moves the start by the length of the pause. Started at 1000, paused at 4000 and resumed at
    // 9000, the start becomes 6000 and elapsed() goes on from 3000.
    c->startedAt += platform_.now() - c->pausedAt;
    trace("resume", channel, *c);
    driver_->resume(channel);
    return true;
}

bool Audio::stop(int channel) {
    if (channel == 0) {
        bool any = false;
        for (int ch = 1; ch <= kChannels; ++ch)
            any = stop(ch) || any;
        return any;
    }
    Channel* c = channelAt(channel);
    if (!c || c->play == 0) return false;
    // Stopped before finish() calls the listener: if that starts a new sound on this channel, a
    // later stop would cut it off.
    driver_->stop(channel);
    finish(channel, false);
    return true;
}

void Audio::setVolume(double volume, int channel) {
    volume = std::clamp(volume, 0.0, 1.0);
    if (channel == 0) {
        for (int ch = 1; ch <= kChannels; ++ch)
            setVolume(volume, ch);
        return;
    }
    Channel* c = channelAt(channel);
    if (!c) return;
    // Stored for idle channels too, and applies to whatever plays there next.
    c->volume = volume;
    driver_->setVolume(channel, volume);
}

double Audio::volume(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->volume : 0.0;
}

double Audio::elapsed(int channel) const {
    const Channel* c = channelAt(channel);
    if (!c || c->play == 0) return 0.0;
    // Runs on across loops and leaves out pauses; while paused it stands still at pausedAt.
    return (c->paused ? c->pausedAt : platform_.now()) - c->startedAt;
}

double Audio::position(int channel) const {
    const Channel* c = channelAt(channel);
    // A duration of 0 has no remainder to take, so it yields 0.
    if (!c || c->play == 0 || !c->sound || c->sound->duration <= 0.0) return 0.0;
    // Place within the current pass: 4000 ms into a 1500 ms sound is 1000.
    return std::fmod(elapsed(channel), c->sound->duration);
}

double Audio::level(int channel) const {
    const Channel* c = channelAt(channel);
    if (!c) return 0.0;
    if (c->play == 0 || c->fadeIn <= 0.0) return c->volume;
    // The fade rises linearly: volume 0.8 with a fade of 2000 ms gives 0.2 after 500 ms. A pause
    // holds the level, since elapsed() stands still.
    return c->volume * std::min(1.0, elapsed(channel) / c->fadeIn);
}

bool Audio::isPlaying(int channel) const {
    const Channel* c = channelAt(channel);
    // A busy channel is either playing or paused; for a free or invalid one both queries are
    // false.
    return c && c->play != 0 && !c->paused;
}

bool Audio::isPaused(int channel) const {
    const Channel* c = channelAt(channel);
    return c && c->play != 0 && c->paused;
}

std::string Audio::playingName(int channel) const {
    const Channel* c = channelAt(channel);
    // A paused sound still gives its name.
    return c && c->play != 0 && c->sound ? c->sound->name : std::string();
}

}  // namespace plat

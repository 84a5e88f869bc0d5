// The SDL2_mixer driver, on SDL's dummy audio device (the test environment sets
// SDL_AUDIODRIVER=dummy), which consumes sound in real time without a sound card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "SdlTestSupport.hpp"
#include "platform/backends/sdl/MixerAudio.hpp"
#include "platform/media/Audio.hpp"

using namespace plat;

namespace {

constexpr double kRealTimeLimit = 3000.0;  // ms to wait for a sound to play out

// A mono 16-bit PCM WAV file of `ms` milliseconds of a quiet tone.
void writeWav(const std::filesystem::path& path, int ms) {
    // The sample count is rounded down: 150 ms gives 22050 * 150 / 1000 = 3307 samples, or 6614
    // bytes of data.
    const int rate = 22050;
    const int samples = rate * ms / 1000;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    // Writes the value's bytes in host order. WAV fields are little-endian, so this relies on a
    // little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 36 more header bytes plus the data,
    // 6650 for 150 ms.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is plain PCM, followed by one channel, the sample rate, bytes a second, bytes a
    // sample frame and bits a sample.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // A square wave with a period of 50 samples, 22050 / 50 = 441 Hz. The cast keeps the bit
    // pattern of -800.
    for (int i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>((i % 50 < 25) ? 800 : -800));
}

struct AudioFixture : sdl_test::Fixture {
    AudioFixture() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string why;
        auto opened = sdl::MixerAudioDriver::open(p().loop(), why);
        // Without a device `audio` stays null, which the tests check before anything else in order
        // to skip.
        if (!opened) return;
        // Taken before the move below hands the driver over to Audio; this pointer only observes
        // it.
        driver = opened.get();
        audio = &p().install(std::make_shared<Audio>(p(), std::move(opened)));
        writeWav(resources.path() / "Sounds" / "short.wav", 150);
    }
    // Serves frames in real time until `done` or the limit.
    template <class Fn>
    bool serveUntil(Fn done, double limit = kRealTimeLimit) {
        // Measured on the real clock, since the dummy device plays at real speed. The condition is
        // tested before the limit, so one that already holds succeeds without a frame.
        Uint64 start = SDL_GetTicks64();
        while (!done()) {
            if (static_cast<double>(SDL_GetTicks64() - start) > limit) return false;
            SDL_Delay(5);
            p().frame();
        }
        return true;
    }
    sdl::MixerAudioDriver* driver = nullptr;
    Audio* audio = nullptr;
};

}  // namespace

TEST(SdlMixer, LoadsASoundAndMeasuresItsLength) {
    AudioFixture f;
    if (!f.audio) GTEST_SKIP() << "no audio device";
    Sound sound = f.audio->loadSound("Sounds/short.wav");
    ASSERT_TRUE(sound);
    // 3307 samples at 22050 Hz last 149.98 ms.
    EXPECT_NEAR(sound->duration, 150, 2);
    EXPECT_FALSE(f.audio->loadSound("Sounds/missing.wav"));
}

TEST(SdlMixer, APlayedOutSoundReportsCompletedOnce) {
    AudioFixture f;
    if (!f.audio) GTEST_SKIP() << "no audio device";
    Sound sound = f.audio->loadSound("Sounds/short.wav");
    std::vector<SoundEnded> ends;
    PlayOptions options;
    options.channel = 3;
    options.onComplete = [&](const SoundEnded& e) { ends.push_back(e); };
    ASSERT_EQ(f.audio->play(sound, options), 3);
    EXPECT_TRUE(f.audio->isPlaying(3));
    ASSERT_TRUE(f.serveUntil([&] { return !ends.empty(); }));
    EXPECT_TRUE(ends[0].completed);
    EXPECT_EQ(ends[0].channel, 3);
    // Waits twice the sound's length for a second notice. The condition never holds, so the false
    // result is expected and ignored.
    f.serveUntil([] { return false; }, 300);  // nothing more arrives
    EXPECT_EQ(ends.size(), 1u);
}

TEST(SdlMixer, AStoppedOrReplacedSoundIsNotReportedAsPlayedOut) {
    AudioFixture f;
    if (!f.audio) GTEST_SKIP() << "no audio device";
    Sound sound = f.audio->loadSound("Sounds/short.wav");
    std::vector<bool> first, second;
    PlayOptions options;
    options.channel = 2;
    // -1 repeats without end, so the first sound can only end by being replaced.
    options.loops = -1;
    options.onComplete = [&](const SoundEnded& e) { first.push_back(e.completed); };
    f.audio->play(sound, options);
    f.audio->pause(2);
    EXPECT_TRUE(f.audio->isPaused(2));
    f.audio->resume(2);
    options.loops = 0;
    // The options are reused with a new callback; the first sound must still report to the one it
    // was started with.
    options.onComplete = [&](const SoundEnded& e) { second.push_back(e.completed); };
    f.audio->play(sound, options);  // replaces the endless one
    ASSERT_TRUE(f.serveUntil([&] { return !second.empty(); }));
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(second, std::vector<bool>{true});
}

TEST(SdlMixer, ShutdownSilencesWithoutNotices) {
    AudioFixture f;
    if (!f.audio) GTEST_SKIP() << "no audio device";
    Sound sound = f.audio->loadSound("Sounds/short.wav");
    int ends = 0;
    PlayOptions options;
    // An endless sound cannot play out by itself, so a notice counted here would come from the
    // shutdown.
    options.loops = -1;
    options.onComplete = [&](const SoundEnded&) { ++ends; };
    f.audio->play(sound, options);
    f.driver->shutdown();
    // Frames give any notice left waiting the chance to arrive before the count is checked.
    for (int i = 0; i < 10; ++i)
        f.p().frame();
    EXPECT_EQ(ends, 0);
    // A second device may be opened once the first is closed.
    std::string why;
    EXPECT_TRUE(sdl::MixerAudioDriver::open(f.p().loop(), why)) << why;
}

TEST(SdlMixer, PlaysTheAppsMp3Sounds) {
    AudioFixture f;
    if (!f.audio) GTEST_SKIP() << "no audio device";
    auto mp3 = testing_support::assetsDir() / "Sounds" / "30sec_pass.mp3";
    // The Sounds directory already exists, because the fixture wrote short.wav into it.
    std::filesystem::copy_file(mp3, f.resources.path() / "Sounds" / "pass.mp3");
    Sound sound = f.audio->loadSound("Sounds/pass.mp3");
    ASSERT_TRUE(sound);
    // The mixer's decoded length agrees with the file's own within a frame or two.
    auto expected = plat::soundFileDuration(mp3);
    ASSERT_TRUE(expected);
    // An MP3 frame of 1152 samples lasts about 26 ms at 44.1 kHz, so 60 ms allows for two.
    EXPECT_NEAR(sound->duration, *expected, 60);
    // Rules out two lengths that agree only because both are close to zero.
    EXPECT_GT(sound->duration, 300);
}

/*
 * Plays sounds on numbered channels and moves the platform's clock by hand, so that ends, pauses,
 * loops and fades can be checked against known durations. Notices of ended plays gather in the
 * fixture's list, where the completed flag tells a sound that ran out from one that was stopped or
 * replaced. The last test swaps in a driver that reports its end from another thread and checks
 * that the notice is still delivered on the thread that runs the frame.
 */
#include "platform/media/Audio.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "TestPlatform.hpp"

namespace {

using plat::Audio;
using plat::SoundEnded;

// Durations of the delivered files without the encoder's padding (the gapless tag), ms.
constexpr double kBeat = 60.0;
// Tests step to 50 ms before this length and then 100 ms on, so the end falls inside the second
// step.
constexpr double kReminder = 2546.85;

plat::PlayOptions on(int channel) {
    plat::PlayOptions o;
    o.channel = channel;
    return o;
}

// The platform must be declared before the reference to its Audio, since members are initialised
// in the order of declaration.
struct AudioTest : ::testing::Test {
    testing_support::TestPlatform p;
    Audio& audio = p->get<Audio>();
    std::vector<SoundEnded> ended;
    // Loops counts the extra passes, with -1 for endless, and fadeIn is in milliseconds. The
    // callback captures the fixture, so the notice lands in its list.
    plat::PlayOptions notify(int channel, int loops = 0, double fadeIn = 0) {
        return {channel, loops, fadeIn, [this](const SoundEnded& e) { ended.push_back(e); }};
    }
};

TEST_F(AudioTest, FilesHaveTheirRealDuration) {
    auto beat = audio.loadSound("Sounds/beat.mp3");
    auto reminder = audio.loadStream("Sounds/incorrect_freq.mp3");
    ASSERT_TRUE(beat && reminder);
    EXPECT_NEAR(beat->duration, kBeat, 1.0);
    EXPECT_NEAR(reminder->duration, kReminder, 2.0);
    EXPECT_TRUE(reminder->streamed);
    // A missing file and a file that holds no sound both give null instead of a sound.
    EXPECT_EQ(audio.loadSound("Sounds/missing.mp3"), nullptr);
    EXPECT_EQ(audio.loadSound("GeneralSetting.json"), nullptr);
}

TEST_F(AudioTest, PlayedOutNoticeComesAfterTheDuration) {
    int channel = audio.play(audio.loadSound("Sounds/incorrect_freq.mp3"), notify(2));
    EXPECT_EQ(channel, 2);
    EXPECT_TRUE(audio.isPlaying(2));
    p->advance(kReminder - 50);
    EXPECT_TRUE(ended.empty());
    p->advance(100);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].completed);
    EXPECT_EQ(ended[0].channel, 2);
    EXPECT_EQ(ended[0].name, "Sounds/incorrect_freq.mp3");
    EXPECT_FALSE(audio.isActive(2));
}

TEST_F(AudioTest, StopGivesAnUncompletedNoticeAtOnce) {
    audio.play(audio.loadSound("Sounds/incorrect_freq.mp3"), notify(2));
    p->advance(500);
    EXPECT_TRUE(audio.stop(2));
    // No time passes between the stop and this check, so the notice must come from within stop
    // itself. A second stop finds the channel idle and returns false.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].completed);
    EXPECT_FALSE(audio.stop(2));
    p->advance(5000);
    EXPECT_EQ(ended.size(), 1u);  // no second notice from the stopped play
}

TEST_F(AudioTest, PauseHoldsThePositionAndResumeContinues) {
    audio.play(audio.loadStream("Sounds/QEL_BG.mp3"), notify(4, -1));
    p->advance(1000);
    double at = audio.position(4);
    EXPECT_TRUE(audio.pause(4));
    // Pausing a paused channel changes nothing and returns false, as does resuming a running one
    // below.
    EXPECT_FALSE(audio.pause(4));
    EXPECT_TRUE(audio.isPaused(4));
    EXPECT_FALSE(audio.isPlaying(4));
    p->advance(3000);
    EXPECT_DOUBLE_EQ(audio.position(4), at);
    EXPECT_TRUE(audio.resume(4));
    EXPECT_FALSE(audio.resume(4));
    p->advance(500);
    EXPECT_NEAR(audio.position(4), at + 500, 20);
    EXPECT_TRUE(ended.empty());
}

TEST_F(AudioTest, PausedTimeDelaysTheEnd) {
    audio.play(audio.loadSound("Sounds/incorrect_freq.mp3"), notify(2));
    p->advance(1000);
    audio.pause(2);
    p->advance(5000);
    EXPECT_TRUE(ended.empty());
    audio.resume(2);
    // 1000 ms were heard before the pause and the 5000 paused ones do not count, so this step
    // reaches 2496.85 of 2546.85 ms and the next one passes the end.
    p->advance(kReminder - 1000 - 50);
    EXPECT_TRUE(ended.empty());
    p->advance(100);
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(AudioTest, LoopsPlayTheGivenNumberOfExtraPasses) {
    // Two extra passes make three in all, 180 ms: nothing has ended at 160 ms, and at 220 ms there
    // is one notice for the whole play, not one for each pass.
    audio.play(audio.loadSound("Sounds/beat.mp3"), notify(1, 2));
    p->advance(3 * kBeat - 20);
    EXPECT_TRUE(ended.empty());
    p->advance(60);
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(AudioTest, EndlessLoopFadesInToTheChannelVolume) {
    audio.setVolume(0.2, 4);
    audio.play(audio.loadSound("Sounds/QEL_BG.mp3"), notify(4, -1, 2000));
    EXPECT_DOUBLE_EQ(audio.level(4), 0.0);
    p->advance(1000);
    // Halfway through the 2000 ms fade the level is half the channel volume, 0.2 * 1000 / 2000 =
    // 0.1. After 2100 ms it rests at exactly 0.2.
    EXPECT_NEAR(audio.level(4), 0.1, 0.01);
    p->advance(1100);
    EXPECT_DOUBLE_EQ(audio.level(4), 0.2);
    p->advance(120000);
    EXPECT_TRUE(audio.isPlaying(4));
    EXPECT_TRUE(ended.empty());
}

TEST_F(AudioTest, EndNoticeMayStartTheNextPlayOnItsChannel) {
    auto beat = audio.loadSound("Sounds/beat.mp3");
    int plays = 0;
    // A named std::function lets the lambda hand itself on to the next play. It is captured by
    // reference, so it must outlive the plays. The third completed end raises the count to 3 and
    // starts nothing more, which leaves the channel idle.
    std::function<void(const SoundEnded&)> again = [&](const SoundEnded& e) {
        if (e.completed && ++plays < 3) {
            plat::PlayOptions o = on(1);
            o.onComplete = again;
            audio.play(beat, o);
        }
    };
    plat::PlayOptions first = on(1);
    first.onComplete = again;
    audio.play(beat, first);
    p->advance(1000);
    EXPECT_EQ(plays, 3);
    EXPECT_FALSE(audio.isActive(1));
}

TEST_F(AudioTest, AnotherPlayOnABusyChannelReplacesIt) {
    audio.play(audio.loadSound("Sounds/incorrect_freq.mp3"), notify(2));
    audio.play(audio.loadSound("Sounds/incorrect_depth.mp3"), notify(2));
    // The replaced play gives its notice during the second play call, before any time passes.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].name, "Sounds/incorrect_freq.mp3");
    EXPECT_FALSE(ended[0].completed);
    EXPECT_EQ(audio.playingName(2), "Sounds/incorrect_depth.mp3");
}

TEST_F(AudioTest, ChannelZeroMeansTheFirstFreeOne) {
    auto beat = audio.loadSound("Sounds/beat.mp3");
    audio.play(beat, on(1));
    // Channel 1 is busy, so the default channel 0 resolves to 2. A channel past the last one or a
    // null sound starts nothing and returns 0.
    EXPECT_EQ(audio.play(beat), 2);
    EXPECT_EQ(audio.play(beat, on(Audio::kChannels + 1)), 0);
    EXPECT_EQ(audio.play(nullptr), 0);
}

TEST_F(AudioTest, TracesSoundEvents) {
    p->console().enableTraces(static_cast<unsigned>(plat::Trace::Sound));
    audio.play(audio.loadSound("Sounds/beat.mp3"), on(1));
    p->advance(200);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"sound play 1 Sounds/beat.mp3",
                                                 "sound end 1 Sounds/beat.mp3"}));
}

// A driver whose ends are reported from its own thread, as a mixer's callback is.
class ThreadedDriver : public plat::AudioDriver {
  public:
    bool load(plat::SoundData& sound) override {
        sound.duration = 100;
        return true;
    }
    void play(int channel, const plat::SoundData&, int, double, std::uint64_t play) override {
        // An end is reported with both the channel and the play number, so both are kept from the
        // latest play.
        last = {channel, play};
    }
    void pause(int) override {}
    void resume(int) override {}
    void stop(int) override {}
    void setVolume(int, double) override {}
    void finishOnAudioThread() {
        // Joining at once means the report has been made before the test goes on, which leaves no
        // race on what follows.
        std::thread([this] { playedOut(last.first, last.second); }).join();
    }
    std::pair<int, std::uint64_t> last;
};

TEST(AudioDriver, EndsFromAnAudioThreadArriveOnTheEventThread) {
    testing_support::TestPlatform p;
    auto owned = std::make_unique<ThreadedDriver>();
    // The reference is taken before ownership moves into Audio; afterwards the unique_ptr here is
    // empty.
    ThreadedDriver& driver = *owned;
    auto& audio = p->install(std::make_shared<Audio>(*p, std::move(owned)));
    std::thread::id heardOn;
    plat::PlayOptions o;
    o.onComplete = [&](const SoundEnded&) { heardOn = std::this_thread::get_id(); };
    int channel = audio.play(audio.loadSound("Sounds/beat.mp3"), o);
    driver.finishOnAudioThread();
    // The report from the other thread has only been queued, so the channel counts as playing
    // until the frame handles it.
    EXPECT_TRUE(audio.isPlaying(channel));
    p->frame();
    EXPECT_FALSE(audio.isActive(channel));
    EXPECT_EQ(heardOn, std::this_thread::get_id());
}

}  // namespace

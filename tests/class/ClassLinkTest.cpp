// The phone in a class on the headless backend, the relay played by the test: joining, the
// number on the meter's pages, the live figures against the coaching's, the result against the
// history's record, a lost connection, a reload, a refused code, and no class at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ClassSupport.hpp"
#include "app/history/History.hpp"
#include "app/l10n/Localization.hpp"
#include "app/meter/CPRDataHandler.hpp"
#include "app/store/SaveData.hpp"

namespace {

using namespace class_test;
using meter_test::Compressions;
using meter_test::feedCompressions;

// Expected wording comes from the app's own texts by key, so a reworded text does not break the
// tests that look for it.
std::string localised(meter_test::MeterApp& m, const char* key) {
    return m.app->require<cpr::Localization>().text(key);
}

TEST(ClassCode, OnlyEightCharactersOfTheAlphabetJoin) {
    // The refused codes each break one rule: lower case, seven or nine characters, the look-alikes
    // 0, O, 1 and I, a space, nothing at all, and eight bytes of which the last is not ASCII.
    const std::pair<const char*, bool> cases[] = {
        {"K7PQ2XNM", true},     {"ABCDEFGH", true},   {"23456789", true},  {"k7pq2xnm", false},
        {"K7PQ2XN", false},     {"K7PQ2XNMA", false}, {"K7PQ0XNM", false}, {"K7PQOXNM", false},
        {"K7PQ1XNM", false},    {"K7PQIXNM", false},  {"K7PQ XNM", false}, {"", false},
        {"K7PQ2XN\xC3", false},
    };
    for (const auto& [code, valid] : cases)
        EXPECT_EQ(cpr::isClassCode(code), valid) << code;
}

TEST(ClassCode, TheRelayIsOnThePagesOwnOrigin) {
    // The scheme picks the socket's kind, https giving wss and http giving ws, and a port is
    // carried over as it stands. Origins without a host, with another scheme or with a user name
    // in them give no address.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://192.168.1.20:8443", "wss://192.168.1.20:8443/class/relay"},
        {"http://127.0.0.1:8080", "ws://127.0.0.1:8080/class/relay"},
        {"https://trainer.local", "wss://trainer.local/class/relay"},
        {"null", std::nullopt},
        {"file://", std::nullopt},
        {"https://", std::nullopt},
        {"ftp://host", std::nullopt},
        {"https://user@host", std::nullopt},
    };
    for (const auto& [origin, relay] : cases)
        EXPECT_EQ(cpr::classRelayAddress(origin), relay) << origin;
}

TEST(ClassJoin, WithoutAClassNothingIsOpenedNorKept) {
    ClassApp c;
    cpr::joinClass(*c.m.app, "", kOrigin);
    c.m.openMeter();
    c.m.openResult(cpr::ResultSceneParams{});
    // Twenty seconds outlast the longest wait between connection attempts, 15 s, so a link that
    // was merely slow to open would show here.
    c.m.advance(20000);
    EXPECT_TRUE(c.sockets.connections().empty());
    EXPECT_EQ(c.m.app->loaded<cpr::ClassLink>(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(c.m.p.data.path() / "Documents" / cpr::kClassFile));
    EXPECT_FALSE(c.m.app->require<cpr::SaveData>().load(cpr::kClassFile));
}

TEST(ClassJoin, ABadCodeOrAPageWithoutARelayJoinsNothingAndSaysSo) {
    const std::pair<const char*, const char*> cases[] = {
        {"k7pq2xnm", kOrigin}, {"K7PQ2XN", kOrigin}, {"K7PQ0XNM", kOrigin},
        {"../relay", kOrigin}, {kCode, "null"},
    };
    for (const auto& [code, origin] : cases) {
        // Each case gets an app of its own, so neither a link nor a console line from an earlier
        // case can answer for this one.
        ClassApp c;
        cpr::joinClass(*c.m.app, code, origin);
        c.m.advance(5000);
        EXPECT_TRUE(c.sockets.connections().empty()) << code << " " << origin;
        EXPECT_EQ(c.m.app->loaded<cpr::ClassLink>(), nullptr);
        // find() == 0 asks for a line that begins with the prefix, not one that merely contains
        // it.
        EXPECT_TRUE(std::any_of(c.m.p.lines.begin(), c.m.p.lines.end(), [](const std::string& l) {
            return l.find("class: ") == 0;
        })) << code;
    }
}

TEST(ClassJoin, HelloThenTheNumberLargeOnTheStartPageAndInTheMeasuringCorner) {
    ClassApp c;
    c.join();
    ASSERT_EQ(c.sockets.connections().size(), 1u);
    EXPECT_EQ(c.relay().url, kRelay);
    c.m.openMeter();
    EXPECT_EQ(c.m.meter().traineeShown(), "");  // no number before the welcome
    // Accepting only opens the connection; the frame after it lets the app notice and send its
    // hello. The same pairing of an answer and a frame recurs below.
    c.relay().accept();
    c.m.platform().frame();
    const std::vector<plat::Value> hello = sentOf(c.relay(), "hello");
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_EQ(c.relay().sent.size(), 1u);  // the hello first, alone
    EXPECT_EQ(hello[0]["v"].asNumber(), 1);
    EXPECT_EQ(hello[0]["code"].asString(), kCode);
    EXPECT_EQ(hello[0]["lang"].asString(), "en");
    const std::string phone = hello[0]["phone"].asString();
    EXPECT_GE(phone.size(), 16u);
    EXPECT_LE(phone.size(), 64u);
    // The phone's id in the hello is the link's own, which the reload test relies on to recognise
    // the same phone again.
    EXPECT_EQ(phone, c.link().phone());

    c.relay().answer(welcome(7));
    c.m.platform().frame();
    EXPECT_EQ(c.link().trainee(), 7);
    const std::string shown = cpr::fillIn(localised(c.m, "cpr_class_trainee"), {"7"});
    EXPECT_EQ(shown, "Trainee 7");
    EXPECT_EQ(c.m.meter().traineeShown(), shown);
    EXPECT_TRUE(c.m.shows(shown));
    std::vector<plat::Value> states = sentOf(c.relay(), "state");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back()["state"].asString(), "ready");

    // The compressions are fed before the tap and cover ten seconds from now, so the two seconds
    // measured below have input throughout.
    feedCompressions(c.m.platform(), c.m.platform().now(), 10, {0.545, 0.054});
    ASSERT_TRUE(c.m.tap(*c.m.named("start")));
    c.m.advance(2000);
    ASSERT_TRUE(c.m.meter().measuring());
    EXPECT_EQ(c.m.meter().traineeShown(), shown);
    EXPECT_TRUE(c.m.shows(shown));
    states = sentOf(c.relay(), "state");
    EXPECT_EQ(states.back()["state"].asString(), "measuring");
    // In the corner: above the coaching, left of the centred title.
    ASSERT_NE(c.m.named("trainee"), nullptr);
    const plat::Rect corner = c.m.named("trainee")->contentBounds();
    EXPECT_LE(corner.yMax, c.m.meter().coaching()->bounds().yMin);
    EXPECT_LT(corner.xMax, c.m.platform().content().width / 3);

    // Leaving the meter's pages does not close the class: the connection stays and the relay is
    // told the phone is away.
    c.m.go("Scene.MainScene");
    EXPECT_EQ(sentOf(c.relay(), "state").back()["state"].asString(), "away");
}

// Every live frame carries what the coaching shows in that frame, and they come at least a
// quarter of a second apart; a pause is sent as it shows.
TEST(ClassLive, AtMostFourASecondWithTheCoachingsFigures) {
    ClassApp c;
    c.join();
    c.m.openMeter();
    c.welcomed(3);
    // Every time in this test counts from here: good compressions until 12 s, then eight seconds
    // with the second figure at 0.0, which the meter shows as a pause. The loop stops at 19 s,
    // before the input runs out.
    const double pressed = c.m.platform().now();
    const Compressions good{0.545, 0.054}, still{0.545, 0.0};
    feedCompressions(c.m.platform(), pressed, 12, good);
    feedCompressions(c.m.platform(), pressed + 12000, 8, still);
    ASSERT_TRUE(c.m.tap(*c.m.named("start")));
    c.m.advance(1000);
    const cpr::LiveCoaching& coach = *c.m.meter().coaching();
    const cpr::Analyser& analyser = c.m.app->require<cpr::CPRDataHandler>().analyser();
    // Messages sent up to now, the state changes among them, are left out; from here on anything
    // that is not a live message fails the test.
    std::size_t seen = c.relay().sent.size();
    std::optional<double> last;
    double lastSeq = -1;
    int frames = 0, withRate = 0, withPause = 0;
    while (c.m.platform().now() < pressed + 19000) {
        c.m.platform().frame();
        // Most frames send nothing. Only a frame that adds a message is checked, and at once,
        // while the coaching still shows what the message was made from.
        if (c.relay().sent.size() == seen) continue;
        ASSERT_EQ(c.relay().sent.size(), seen + 1) << "one message a frame at most";
        seen = c.relay().sent.size();
        std::optional<plat::Value> live = plat::fromJson(c.relay().sent.back());
        ASSERT_TRUE(live);
        ASSERT_EQ((*live)["type"].asString(), "live");
        ++frames;
        const double now = c.m.platform().now();
        if (last) {
            // The small allowance covers rounding in the loop's floating-point clock.
            EXPECT_GE(now - *last, cpr::kLiveInterval - 1e-6);
        }
        last = now;
        EXPECT_GT((*live)["seq"].asNumber(), lastSeq);
        lastSeq = (*live)["seq"].asNumber();
        EXPECT_EQ((*live)["elapsed"].asNumber(), c.m.meter().elapsedTenths() / 10.0);
        const cpr::LiveCoaching::Shown rate = coach.rate(), depth = coach.depth(),
                                       pause = coach.pause();
        // Writes a figure from the message the way the coaching writes it, so that the two compare
        // as text: 5.4 becomes "5.4" for the depth, and a nil becomes the sign for no figure.
        auto asShown = [](const plat::Value& v, const char* format) {
            if (v.isNil()) return std::string(cpr::kNoFigure);
            char text[16];
            std::snprintf(text, sizeof text, format, v.asNumber());
            return std::string(text);
        };
        // While a pause shows, it shows in the rate's place.
        EXPECT_EQ(asShown((*live)["rate"], "%.0f"),
                  pause.figure.empty() ? rate.figure : cpr::kNoFigure)
            << now - pressed;
        EXPECT_EQ(asShown((*live)["depth"], "%.1f"), depth.figure) << now - pressed;
        const std::optional<bool> recoil = analyser.latestRecoilFull();
        // Before the analyser can judge the recoil the message carries nil, which is not the same
        // as false, a recoil judged incomplete.
        EXPECT_EQ((*live)["recoil"].isNil(), !recoil);
        if (recoil) {
            EXPECT_EQ((*live)["recoil"].asBool(), *recoil);
        }
        EXPECT_EQ((*live)["paused"].asBool(), !pause.figure.empty());
        if (!pause.figure.empty()) {
            EXPECT_EQ(asShown((*live)["pause"], "%.1f"), pause.figure);
            ++withPause;
        } else {
            // Without a pause the field is still sent, as the number 0 and not as nil.
            EXPECT_EQ((*live)["pause"].asNumber(), 0);
        }
        if (!(*live)["rate"].isNil()) ++withRate;
    }
    // The loop watches about 18 s. Four a second makes 72, and one more may fall on the window's
    // edge, hence at most 73; the lower bound of 68 leaves a second's slack.
    EXPECT_GE(frames, 4 * 17);
    EXPECT_LE(frames, 4 * 18 + 1);
    // These two keep the comparisons above from passing on empty figures. About 11 s of good
    // compressions could give some 44 messages with a rate, and the 7 s after them some 28 with a
    // pause.
    EXPECT_GT(withRate, 20);
    EXPECT_GT(withPause, 10);
}

// A minute's run to its result screen; answers the result message.
plat::Value runToResult(ClassApp& c) {
    // The 66 s of compressions outlast the 62 s waited, so the run reaches its end with input
    // still coming. The checks here are EXPECT because gtest's ASSERT works only in functions that
    // return void; a failure is noted and the function goes on.
    const double pressed = c.m.platform().now();
    feedCompressions(c.m.platform(), pressed, 66, {0.545, 0.054});
    EXPECT_TRUE(c.m.tap(*c.m.named("start")));
    c.m.advance(62000);
    EXPECT_TRUE(c.m.meter().endShown());
    EXPECT_TRUE(c.m.tap(*c.m.named("end")));
    c.m.advance(600);
    EXPECT_EQ(c.m.scenes().currentSceneId(), cpr::CPRResultScene::kIdentifier);
    const std::vector<plat::Value> results = sentOf(c.relay(), "result");
    EXPECT_EQ(results.size(), 1u);
    // An empty value stands for no result, so that back() is not called on an empty list; the
    // caller can tell by isTable().
    return results.empty() ? plat::Value() : results.back();
}

TEST(ClassResult, TheRecordIsTheHistorysAndTheFiguresTheScreens) {
    ClassApp c;
    c.join();
    c.m.openMeter();
    c.welcomed(12);
    const plat::Value result = runToResult(c);
    ASSERT_TRUE(result.isTable());
    EXPECT_EQ(sentOf(c.relay(), "state").back()["state"].asString(), "result");
    const cpr::HistoryList history = c.m.app->require<cpr::History>().load();
    ASSERT_EQ(history.records.size(), 1u);
    // Comparing the JSON text covers the whole record at once, fields added later included.
    EXPECT_EQ(plat::toJson(result["record"]), plat::toJson(cpr::toValue(history.records.back())));
    EXPECT_EQ(result["record"]["activity"].asString(), "meter");

    const plat::Value figures = result["figures"];
    const cpr::ResultFigures& screen = c.m.result().figures();
    // Both figures are optional, and the depth is dereferenced further down, so the test stops
    // here when either is absent.
    ASSERT_TRUE(screen.rate && screen.depth);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", figures["meanDepthCm"].asNumber());
    EXPECT_TRUE(c.m.shows(cpr::fillIn(localised(c.m, "cpr_result_mean"), {text}))) << text;
    std::snprintf(text, sizeof text, "%.0f", figures["rate"].asNumber());
    EXPECT_TRUE(c.m.shows(cpr::fillIn(localised(c.m, "cpr_result_rate_value"), {text}))) << text;
    // As the screen writes them: the mean depth to a tenth, the others whole.
    const double tenths = figures["meanDepthCm"].asNumber() * 10;
    // A tenth has no exact binary form, so ten times the depth is held against the nearest whole
    // number with a tiny tolerance.
    EXPECT_NEAR(tenths, std::round(tenths), 1e-9);
    for (const char* name : {"rate", "pause", "recoil", "depth"})
        EXPECT_EQ(figures[name].asNumber(), std::round(figures[name].asNumber())) << name;
    // The message carries the depth figure rounded to a whole number, which can move it by half at
    // most from the screen's unrounded one.
    EXPECT_NEAR(figures["depth"].asNumber(), *screen.depth, 0.5);

    // Kept until acknowledged, then gone from the store too.
    const std::string id = result["id"].asString();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(c.link().unacknowledged(), 1u);
    c.relay().answer(ack(id));
    c.m.platform().frame();
    EXPECT_EQ(c.link().unacknowledged(), 0u);
    // The store is read as well as the link, because a reload starts from the store: an entry left
    // there would be sent again.
    auto kept = c.m.app->require<cpr::SaveData>().load(cpr::kClassFile);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["outbox"].asTable()->length(), 0u);
}

// The moments (loop ms) at which the phone opened a new connection, each dropped at once.
std::vector<double> reconnections(ClassApp& c, double forMs) {
    std::vector<double> at;
    const double until = c.m.platform().now() + forMs;
    // A new attempt shows as a growing count of connections. It is dropped in the very frame it is
    // seen, so the time noted is also the start of the next wait.
    std::size_t known = c.sockets.connections().size();
    while (c.m.platform().now() < until) {
        c.m.platform().frame();
        if (c.sockets.connections().size() == known) continue;
        known = c.sockets.connections().size();
        at.push_back(c.m.platform().now());
        c.relay().drop();
    }
    return at;
}

TEST(ClassConnection, ALostRelayIsTriedAgainWithBackoffAndGetsTheResultUntilItsAck) {
    ClassApp c;
    c.join();
    c.m.openMeter();
    c.welcomed(5);
    const double pressed = c.m.platform().now();
    feedCompressions(c.m.platform(), pressed, 66, {0.545, 0.054});
    ASSERT_TRUE(c.m.tap(*c.m.named("start")));
    c.m.advance(8000);
    const long long before = c.m.meter().shownTenths();
    const double dropped = c.m.platform().now();
    c.relay().drop();
    // The six waits add up to 45 s (1 + 2 + 4 + 8 + 15 + 15); the extra second leaves room for the
    // frames between them without reaching a seventh attempt.
    const std::vector<double> tries = reconnections(c, 46000);
    // 1, 2, 4, 8, then 15 s apart (within the frames that hand the close over).
    const double expected[] = {1000, 2000, 4000, 8000, 15000, 15000};
    ASSERT_GE(tries.size(), 6u);
    double from = dropped;
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(tries[i] - from, expected[i], 3 * plat::EventLoop::kFramePeriod) << i;
        from = tries[i];
    }
    // The meter measured all along.
    EXPECT_TRUE(c.m.meter().measuring());
    // 400 tenths are 40 s, safely inside the 46 s the phone spent without a relay.
    EXPECT_GT(c.m.meter().shownTenths(), before + 400);

    // Back: welcomed again (the number kept), the state told, live figures again.
    c.m.advance(15000 + 100);
    // The sixth drop, at about 45 s, began another 15 s wait. It ended during the advance above,
    // and this time nothing dropped the new connection.
    ASSERT_FALSE(c.relay().closed);
    c.welcomed(5);
    c.m.advance(1000);
    EXPECT_EQ(sentOf(c.relay(), "hello").size(), 1u);
    // Each connection keeps its own list of sent messages, so front() is the first state told
    // after this welcome.
    EXPECT_EQ(sentOf(c.relay(), "state").front()["state"].asString(), "measuring");
    EXPECT_GE(sentOf(c.relay(), "live").size(), 3u);

    // The result, lost with the next connection, comes again after the welcome.
    c.m.advance(std::max(0.0, pressed + 62000 - c.m.platform().now()));
    // By now about 70 s have passed since the compressions began, so the wait above comes out as
    // 0; the max keeps it from going negative.
    ASSERT_TRUE(c.m.meter().endShown());
    c.relay().drop();  // gone before the result
    ASSERT_TRUE(c.m.tap(*c.m.named("end")));
    c.m.advance(600);
    // The welcome had put the wait back to 1 s, so 600 ms after the drop there is no connection
    // yet and the result is held by the link.
    EXPECT_EQ(c.link().unacknowledged(), 1u);
    c.m.advance(1000);
    c.welcomed(5);
    std::vector<plat::Value> results = sentOf(c.relay(), "result");
    ASSERT_EQ(results.size(), 1u);
    const std::string id = results[0]["id"].asString();
    EXPECT_EQ(sentOf(c.relay(), "state").front()["state"].asString(), "result");
    c.relay().drop();  // lost again before its ack
    c.m.advance(2100);
    c.welcomed(5);
    results = sentOf(c.relay(), "result");
    ASSERT_EQ(results.size(), 1u);
    // The same id shows that this is the one result sent again, not a second one made for the new
    // connection.
    EXPECT_EQ(results[0]["id"].asString(), id);
    c.relay().answer(ack(id));
    c.m.platform().frame();
    EXPECT_EQ(c.link().unacknowledged(), 0u);
    c.relay().drop();
    c.m.advance(1100);
    c.welcomed(5);
    // Once acknowledged, the result stays away even though a new welcome is what brought it out
    // before.
    EXPECT_TRUE(sentOf(c.relay(), "result").empty());
}

// A reload is a new app on the same save store: the same phone, and the result it still owed.
TEST(ClassConnection, AReloadIsTheSameTraineeAndSendsWhatItStillOwes) {
    ClassApp c;
    c.join();
    c.m.openMeter();
    c.welcomed(9);
    const plat::Value result = runToResult(c);
    const std::string phone = c.link().phone();
    // The result is left unacknowledged on purpose. The first app's loop does not run again after
    // this, so it cannot reconnect and compete with the reloaded one.
    c.relay().drop();

    // The second platform gets the first one's data directory, the only thing a reload carries
    // over: the phone's id and the unsent result must both come from there.
    auto options =
        plat::PlatformOptions::withDataDir(testing_support::assetsDir(), c.m.p.data.path());
    options.device = testing_support::device("device");
    plat::Platform reloaded(std::make_unique<plat::HeadlessBackend>(), std::move(options));
    cpr::App app(reloaded, cpr::AppOptions{{}, testing_support::shippedSettings()});
    cpr::joinClass(app, kCode, kOrigin);
    reloaded.frame();
    // The latest connection is the one the reloaded app has just opened.
    plat::ScriptedSockets::Connection& relay = *c.sockets.latest();
    relay.accept();
    reloaded.frame();
    ASSERT_EQ(sentOf(relay, "hello").size(), 1u);
    EXPECT_EQ(sentOf(relay, "hello")[0]["phone"].asString(), phone);
    relay.answer(welcome(9));
    reloaded.frame();
    const std::vector<plat::Value> again = sentOf(relay, "result");
    ASSERT_EQ(again.size(), 1u);
    // The message is the same in full, its id included, so what was stored is the finished message
    // and not something worked out anew.
    EXPECT_EQ(plat::toJson(again[0]), plat::toJson(result));
    relay.answer(ack(again[0]["id"].asString()));
    reloaded.frame();
    EXPECT_EQ(app.require<cpr::ClassLink>().unacknowledged(), 0u);
}

TEST(ClassConnection, AWrongCodeIsNotTriedAgainAndTheStartPageSaysSo) {
    ClassApp c;
    c.join();
    c.m.openMeter();
    c.relay().accept();
    c.m.platform().frame();
    c.relay().drop(plat::close_codes::kPolicy, "wrong code");
    // A minute is four times the longest wait, so a single connection at the end means the link
    // gave up rather than waited.
    c.m.advance(60000);
    EXPECT_EQ(c.sockets.connections().size(), 1u);
    EXPECT_TRUE(c.link().refused());
    EXPECT_TRUE(c.m.shows(localised(c.m, "cpr_class_refused")));
    EXPECT_EQ(c.m.meter().traineeShown(), "");
    // Another refusal (a malformed frame of ours) is tried again.
    ClassApp d;
    d.join();
    d.relay().accept();
    d.m.platform().frame();
    // The close code is the same as above and only the reason differs, so the reason text decides
    // whether the link gives up or tries again after 1 s.
    d.relay().drop(plat::close_codes::kPolicy, "malformed");
    d.m.advance(1100);
    EXPECT_EQ(d.sockets.connections().size(), 2u);
    EXPECT_FALSE(d.link().refused());
}

}  // namespace

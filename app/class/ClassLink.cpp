/*
 * Keeps one phone connected to the class relay over a message socket and hands it the screen
 * state, live figures and run results. Joining loads the kept id and outbox, then connects; the
 * open socket sends a hello, and state, live figures and results wait until a welcome sets the
 * flag they share. Results go through the outbox, which is saved before sending and shrinks on an
 * ack, while states and live figures are dropped when there is no welcome. A close clears the flag
 * and schedules another connect, unless the relay refused the code. The next welcome then reports
 * the current screen and sends the whole outbox again.
 */
#include "app/class/ClassLink.hpp"

#include <algorithm>
#include <cstdio>

#include "app/l10n/Localization.hpp"
#include "app/store/SaveData.hpp"
#include "platform/core/Drivers.hpp"
#include "platform/core/Platform.hpp"
#include "platform/crypto/CryptoDriver.hpp"

namespace cpr {

namespace {

// The doubled length has to stay within the 16 to 64 characters loadKept accepts, or the kept id
// would be thrown away and replaced at each load.
constexpr std::size_t kPhoneBytes = 16;  // 32 hex digits
constexpr std::size_t kRunIdBytes = 12;  // 24 hex digits
// Results sent at once after a welcome; the rest follow one a live interval, so that a resend
// stays within the relay's burst.
constexpr std::size_t kResendAtOnce = 8;
// Compared whole with the close reason in closed(), so it must match the relay's text exactly;
// otherwise a refused code would be retried.
constexpr const char* kWrongCode = "wrong code";

// Both bounds are inclusive. The character ranges are spelled out so that the answer does not
// depend on the locale.
bool isIdText(std::string_view text, std::size_t shortest, std::size_t longest) {
    if (text.size() < shortest || text.size() > longest) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// The text is twice as long as `bytes`, two digits for each byte.
std::string randomHex(plat::Platform& platform, std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (!plat::driver<plat::CryptoDriver>().randomBytes(raw)) {
        // A system without random bytes still gets ids of its own, unique enough for one
        // class: the clock and the address of this run.
        const unsigned long long seed = static_cast<unsigned long long>(platform.now() * 1000) ^
                                        reinterpret_cast<std::uintptr_t>(&platform);
        // The eight seed bytes repeat, and i * 131 keeps the repeats apart: byte 8 reuses seed
        // byte 0 but adds 1048, which is 24 in a byte.
        for (std::size_t i = 0; i < bytes; ++i)
            raw[i] = static_cast<char>((seed >> ((i % 8) * 8)) + i * 131);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (char c : raw) {
        // Where char is signed, a byte such as 0xAF would be negative and index before kHex; as
        // unsigned it gives 10 and 15, so "af".
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

// These words are part of the message format the relay reads, so renaming an enumerator must not
// change them.
const char* screenName(TraineeScreen screen) {
    switch (screen) {
        case TraineeScreen::Ready:
            return "ready";
        case TraineeScreen::Measuring:
            return "measuring";
        case TraineeScreen::Result:
            return "result";
        case TraineeScreen::Away:
            return "away";
    }
    return "away";
}

// Writes "12.3" for 123 tenths into `out`; answers the characters written.
int tenthsText(char* out, std::size_t room, long long tenths) {
    // Without the clamp, -5 tenths would print as "0.-5", because the remainder keeps the sign.
    tenths = std::max(tenths, 0LL);
    return std::snprintf(out, room, "%lld.%lld", tenths / 10, tenths % 10);
}

// A missing figure becomes an empty value instead of 0, so it cannot pass for a measured zero.
plat::Value figureValue(const std::optional<double>& figure) {
    return figure ? plat::Value(*figure) : plat::Value();
}

}  // namespace

// Case matters and the alphabet leaves out I, O, 0 and 1: "ABCD2345" passes, "abcd2345" and
// "ABCD2340" do not.
bool isClassCode(std::string_view code) {
    return code.size() == kClassCodeLength && std::all_of(code.begin(), code.end(), [](char c) {
               return kClassCodeAlphabet.find(c) != std::string_view::npos;
           });
}

std::optional<std::string> classRelayAddress(std::string_view origin) {
    // Gives what follows the scheme, port included, or nothing if the scheme differs. A path,
    // query, fragment, user part or space is refused, even a lone trailing slash, because
    // kClassRelayPath is appended directly.
    auto after = [&](std::string_view scheme) -> std::optional<std::string_view> {
        if (origin.size() <= scheme.size() || origin.substr(0, scheme.size()) != scheme)
            return std::nullopt;
        std::string_view host = origin.substr(scheme.size());
        if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos)
            return std::nullopt;
        return host;
    };
    if (auto host = after("https://")) return "wss://" + std::string(*host) + kClassRelayPath;
    if (auto host = after("http://")) return "ws://" + std::string(*host) + kClassRelayPath;
    return std::nullopt;
}

ClassLink::ClassLink(App& app) : app_(app), platform_(app.platform()) {}

// Both timers call back into this object, so they must not outlive it.
ClassLink::~ClassLink() {
    if (retry_) platform_.loop().cancelTimer(*retry_);
    if (resend_) platform_.loop().cancelTimer(*resend_);
}

void ClassLink::join(std::string code, std::string relayUrl) {
    // A non-empty code_ marks the link as joined, so a second join changes nothing.
    if (!code_.empty()) return;
    code_ = std::move(code);
    url_ = std::move(relayUrl);
    // Must come before connect: the hello carries phone_, and the welcome sends what is in
    // outbox_.
    loadKept();
    connect();
}

// ---- The kept part: the phone's id and the outbox ---------------------------------------

void ClassLink::loadKept() {
    SaveData::LoadResult kept = app_.require<SaveData>().load(kClassFile);
    if (kept) {
        const std::string phone = (*kept)["phone"].asString();
        // An id of the wrong shape is treated like a missing one, and a new id is made below.
        if (isIdText(phone, 16, 64)) phone_ = phone;
        if (const plat::TablePtr list = (*kept)["outbox"].asTable()) {
            for (const plat::Value& entry : list->items()) {
                const std::string id = entry["id"].asString();
                std::string text = entry["message"].asString();
                // A damaged entry is skipped alone; the others are still loaded, all marked
                // unsent.
                if (isIdText(id, 1, 64) && !text.empty())
                    outbox_.push_back({id, std::move(text), false});
            }
        }
    }
    if (phone_.empty()) {
        phone_ = randomHex(platform_, kPhoneBytes);
        // Saved at once, so a reload before the first result keeps the same id. The save writes
        // the outbox too, so it has to follow the loop above.
        saveKept();
    }
}

// Rewrites the whole record each time. The sent flag is left out because it means something on one
// connection alone. If the save fails, the results stay in memory and are still sent.
void ClassLink::saveKept() {
    std::vector<plat::Value> list;
    list.reserve(outbox_.size());
    for (const Kept& k : outbox_)
        list.emplace_back(plat::Table::object({{"id", k.id}, {"message", k.text}}));
    plat::Value record =
        plat::Table::object({{"phone", phone_}, {"outbox", plat::Table::array(std::move(list))}});
    if (Result<void> saved = app_.require<SaveData>().save(kClassFile, record); !saved) {
        platform_.console().line("class: the results for the instructor cannot be kept: " +
                                 saved.error().message);
    }
}

// ---- The connection ---------------------------------------------------------------------

void ClassLink::connect() {
    // When the retry timer brought us here it has already fired, so its id is forgotten.
    retry_.reset();
    welcomed_ = false;
    plat::MessageSocket::Listener listener;
    listener.opened = [this] { opened(); };
    listener.message = [this](const std::string& text) { received(text); };
    listener.closed = [this](int code, const std::string& reason) { closed(code, reason); };
    // Assigning alone would build the new socket while the old one still existed.
    socket_.reset();
    socket_ = std::make_unique<plat::MessageSocket>(platform_, url_, std::move(listener));
}

void ClassLink::opened() {
    std::string lang = app_.require<Localization>().getLocale();
    // Any other locale is reported as English, so the hello carries one of these three tags.
    if (lang != "en" && lang != "zh-Hant" && lang != "zh-Hans") lang = "en";
    plat::Value hello = plat::Table::object({{"v", kClassProtocol},
                                             {"type", "hello"},
                                             {"code", code_},
                                             {"phone", phone_},
                                             {"lang", lang}});
    if (auto text = plat::toJson(hello)) send(*text);
}

void ClassLink::received(const std::string& text) {
    std::optional<plat::Value> message = plat::fromJson(text);
    // Text that is not a JSON table, or has another protocol number, is ignored without closing
    // the connection.
    if (!message || !message->isTable() || (*message)["v"].asNumber() != kClassProtocol) return;
    const std::string type = (*message)["type"].asString();
    if (type == "welcome") {
        const plat::Value number = (*message)["trainee"];
        const double n = number.asNumber();
        // The number must be whole and at least 1: 2.5 becomes 2 when cast, differs, and the
        // welcome is ignored, leaving welcomed_ as it was.
        if (!number.isNumber() || n < 1 || n != static_cast<double>(static_cast<int>(n))) return;
        // An unset trainee_ differs from each number, so the first welcome counts as a change; a
        // reconnect under the same number does not.
        const bool changed = trainee_ != static_cast<int>(n);
        trainee_ = static_cast<int>(n);
        welcomed_ = true;
        // Reset here and not in opened(), so a relay that accepts connections but closes them
        // before a welcome still meets growing waits.
        retryDelay_ = kFirstRetryDelay;
        platform_.console().line("class: trainee " + std::to_string(*trainee_));
        sendState();
        // What went out on an earlier connection without an ack may have been lost, so it is sent
        // again under the same id.
        for (Kept& k : outbox_)
            k.sent = false;
        sendOutbox();
        if (changed && changed_) changed_();
    } else if (type == "ack") {
        const std::string id = (*message)["id"].asString();
        auto it =
            std::find_if(outbox_.begin(), outbox_.end(), [&](const Kept& k) { return k.id == id; });
        // The id may be gone already, for instance when a result sent twice is acknowledged twice.
        if (it == outbox_.end()) return;
        outbox_.erase(it);
        saveKept();
    }
}

void ClassLink::closed(int code, const std::string& reason) {
    socket_.reset();
    welcomed_ = false;
    // The id must be cleared as well, since sendOutbox starts no timer while resend_ is set.
    if (resend_) platform_.loop().cancelTimer(*resend_);
    resend_.reset();
    // Both the close code and the reason must match; a policy close for another reason is retried
    // like a dropped connection.
    if (code == plat::close_codes::kPolicy && reason == kWrongCode) {
        // Another try would be refused the same way, and slowly: the trainee needs the
        // instructor's address.
        refused_ = true;
        platform_.console().line("class: the relay refused the class code");
        if (changed_) changed_();
        return;
    }
    platform_.console().line("class: connection closed (" + std::to_string(code) +
                             (reason.empty() ? "" : " " + reason) + "), trying again in " +
                             std::to_string(static_cast<int>(retryDelay_ / 1000)) + " s");
    retry_ = platform_.loop().performWithDelay(retryDelay_,
                                               [this](const plat::TimerEvent&) { connect(); });
    // Doubled after the timer is set, so the new value serves the next failure. From 8000 the
    // doubling gives 16000, which the cap cuts to 15000.
    retryDelay_ = std::min(retryDelay_ * 2, kLongestRetryDelay);
}

void ClassLink::send(std::string_view text) {
    // Without a socket the text is dropped; a result survives this because it stays in outbox_
    // until its ack.
    if (socket_) socket_->send(text);
}

// ---- What the meter tells -----------------------------------------------------------------

void ClassLink::show(TraineeScreen screen) {
    if (screen == screen_) return;
    screen_ = screen;
    // Lets the first live frame of the next run go out without waiting for the interval.
    if (screen != TraineeScreen::Measuring) lastLive_.reset();
    // Before a welcome this sends nothing, but screen_ is already set and the welcome reports it.
    sendState();
}

void ClassLink::sendState() {
    if (!welcomed_) return;
    // n is used unchecked as the length, so the buffer must hold the longest state: "measuring"
    // makes 42 characters.
    char text[64];
    const int n = std::snprintf(text, sizeof text, R"({"v":%d,"type":"state","state":"%s"})",
                                kClassProtocol, screenName(screen_));
    send(std::string_view(text, static_cast<std::size_t>(n)));
}

void ClassLink::live(const LiveFigures& f) {
    if (!welcomed_) return;
    const double now = platform_.now();
    // After a frame at 1000 ms, calls up to 1249 are dropped and one at 1250 is sent. The next
    // wait counts from that actual time.
    if (lastLive_ && now - *lastLive_ < kLiveInterval) return;
    lastLive_ = now;
    char* out = liveText_.data();
    std::size_t room = liveText_.size();
    std::size_t used = 0;
    auto put = [&](int written) {
        // snprintf answers the length it wanted, even if it was cut. The cap keeps `used` below
        // `room`: at 310 of 320, a wanted 20 counts as 9, so later writes stay inside the buffer.
        if (written > 0) used += std::min(static_cast<std::size_t>(written), room - used - 1);
    };
    put(std::snprintf(out, room, R"({"v":%d,"type":"live","seq":%lld,"elapsed":)", kClassProtocol,
                      liveSeq_++));
    // Tenths go out as plain JSON numbers: 123 becomes 12.3.
    put(tenthsText(out + used, room - used, f.elapsedTenths));
    if (f.rate) {
        put(std::snprintf(out + used, room - used, R"(,"rate":%d)", std::max(*f.rate, 0)));
    } else {
        put(std::snprintf(out + used, room - used, R"(,"rate":null)"));
    }
    put(std::snprintf(out + used, room - used, R"(,"depth":)"));
    if (f.depthTenths) {
        put(tenthsText(out + used, room - used, *f.depthTenths));
    } else {
        put(std::snprintf(out + used, room - used, "null"));
    }
    // recoil has three states, null meaning no figure yet. paused follows from pauseTenths being
    // set, and without it the pause is written as 0.0.
    put(std::snprintf(out + used, room - used, R"(,"recoil":%s,"paused":%s,"pause":)",
                      !f.recoil   ? "null"
                      : *f.recoil ? "true"
                                  : "false",
                      f.pauseTenths ? "true" : "false"));
    put(tenthsText(out + used, room - used, f.pauseTenths.value_or(0)));
    put(std::snprintf(out + used, room - used, "}"));
    send(std::string_view(out, used));
}

void ClassLink::result(const plat::Value& record, const ShownFigures& f) {
    Kept kept;
    // Made before the message, which carries it: the ack names this id, and received() looks it up
    // in outbox_.
    kept.id = randomHex(platform_, kRunIdBytes);
    plat::Value figures = plat::Table::object({{"rate", figureValue(f.rate)},
                                               {"pause", figureValue(f.pause)},
                                               {"recoil", figureValue(f.recoil)},
                                               {"depth", figureValue(f.depth)},
                                               {"meanDepthCm", f.meanDepthCm}});
    plat::Value message = plat::Table::object({{"v", kClassProtocol},
                                               {"type", "result"},
                                               {"id", kept.id},
                                               {"record", record},
                                               {"figures", figures}});
    std::optional<std::string> text = plat::toJson(message);
    if (!text) return;
    // The finished text is kept, not the figures, so each resend is identical even after a reload.
    kept.text = std::move(*text);
    outbox_.push_back(std::move(kept));
    if (outbox_.size() > kOutboxLimit) {
        platform_.console().line("class: the oldest result not yet received is dropped");
        // New results are added at the back, so the front is the oldest; the 101st pushes it out.
        outbox_.erase(outbox_.begin());
    }
    // Saved before sending, so a reload in between still has the result. This also covers a run
    // finished while offline.
    saveKept();
    sendOutbox();
}

void ClassLink::sendOutbox() {
    if (!welcomed_) return;
    std::size_t sentNow = 0;
    for (Kept& k : outbox_) {
        if (k.sent) continue;
        // With 20 unsent, 8 go now and 12 are left to the timer, which takes 12 ticks of 250 ms,
        // or 3 seconds.
        if (sentNow == kResendAtOnce) break;
        send(k.text);
        k.sent = true;
        ++sentNow;
    }
    const bool more =
        std::any_of(outbox_.begin(), outbox_.end(), [](const Kept& k) { return !k.sent; });
    if (more && !resend_) {
        resend_ = platform_.loop().performWithDelay(
            kLiveInterval,
            [this](const plat::TimerEvent&) {
                // Searched anew on each tick, because acks and new results change outbox_ between
                // ticks and a kept position would go stale.
                auto next = std::find_if(outbox_.begin(), outbox_.end(),
                                         [](const Kept& k) { return !k.sent; });
                if (next == outbox_.end() || !welcomed_) {
                    // The timer repeats forever, so it has to end itself; clearing the id lets a
                    // later sendOutbox start another.
                    if (resend_) platform_.loop().cancelTimer(*resend_);
                    resend_.reset();
                    return;
                }
                send(next->text);
                next->sent = true;
            },
            plat::kForever);
    }
}

void joinClass(App& app, std::string_view code, std::string_view origin) {
    if (code.empty()) return;
    plat::Console& console = app.platform().console();
    if (!isClassCode(code)) {
        console.line(
            "class: ?class= takes the 8 characters of the instructor's class code; "
            "this page joins no class");
        return;
    }
    std::optional<std::string> relay = classRelayAddress(origin);
    if (!relay) {
        console.line("class: this page's address has no class relay; it joins no class");
        return;
    }
    // The first require constructs the link, so the early returns above leave the app without one.
    app.require<ClassLink>().join(std::string(code), std::move(*relay));
}

}  // namespace cpr

/*
 * Checks how SaveData turns a table into a file and back on a headless platform, and how
 * ModuleUtility decides whether a module exists. The store tests save or plant a file, inspect its
 * raw text through the platform's files and load it again; a leading '{' marks plain JSON, while
 * enciphered text is base64. The two classes meet at the cipher plugin, without which the store
 * writes plain. Settings and preloads have to be changed before the store is first requested,
 * because it picks its cipher and logs its warnings when it starts.
 */
#include "app/store/SaveData.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "MeasureSupport.hpp"
#include "app/store/ModuleUtility.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/crypto/Crypto.hpp"

using cpr::ModuleUtility;
using cpr::SaveData;
using measure_test::AppFixture;
using measure_test::device;
using measure_test::shippedSettings;
using plat::Directory;
using plat::Table;
using plat::Value;

namespace {

// Mixes a string, a whole number, a fraction and a nested array, so a round trip covers several
// kinds of value at once.
Value sampleRecord() {
    return Table::object({{"name", "run"}, {"values", Table::array({1, 2.5, "three"})}});
}

// Gives "<missing>" when the file cannot be read, so a test can compare the text directly and a
// failure says what happened.
std::string fileText(AppFixture& f, const std::string& name, Directory dir = Directory::Document) {
    return f.p->files().read(name, dir).value_or("<missing>");
}

// Compares the JSON text, so two separately built tables with the same content count as equal.
bool sameRecord(const Value& a, const Value& b) {
    return plat::toJson(a) == plat::toJson(b);
}

// The whole log line has to match; a line that merely contains the text does not count.
bool hasLine(const AppFixture& f, const std::string& text) {
    return std::find(f.p.lines.begin(), f.p.lines.end(), text) != f.p.lines.end();
}

}  // namespace

TEST(SaveData, DeviceWritesEncipheredUnderTheShippedKeyAndReadsItBack) {
    AppFixture f;
    auto& store = f.get<SaveData>();
    EXPECT_TRUE(store.canEncrypt());
    ASSERT_TRUE(store.save("rawData.txt", sampleRecord()));
    std::string text = fileText(f, "rawData.txt");
    EXPECT_NE(text.front(), '{');
    // Base64 of a 16-byte IV and whole AES blocks.
    auto bytes = plat::base64Decode(text);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size() % 16, 0u);
    // 32 is the smallest possible size: 16 bytes of IV and one padded block of 16, since CBC
    // padding fills at least one block.
    EXPECT_GE(bytes->size(), 32u);
    auto loaded = store.load("rawData.txt");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(sameRecord((*loaded), sampleRecord()));
    // A fresh IV for every write.
    store.save("rawData.txt", sampleRecord());
    EXPECT_NE(fileText(f, "rawData.txt"), text);
}

TEST(SaveData, ReadsAFileThatTheOpensslToolWrote) {
    AppFixture f;
    auto fixture = plat::Files::readWhole(std::filesystem::path(CPR_SOURCE_DIR) /
                                          "tests/measure/data/openssl-cli.dat");
    ASSERT_TRUE(fixture.has_value());
    // Copied into the document directory so that it is read by the ordinary load path, under the
    // store's own key and cipher.
    f.p->files().write("fromTool.dat", Directory::Document, *fixture);
    auto loaded = f.get<SaveData>().load("fromTool.dat");
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["name"].asString(), "from the openssl tool");
    EXPECT_EQ((*loaded)["values"][3].asString(), "three");
    // Read with a wrong key it yields no record and stays as it was.
    EXPECT_EQ(f.get<SaveData>().load("fromTool.dat", Directory::Document, "other").fault(),
              cpr::Fault::Invalid);
    EXPECT_EQ(fileText(f, "fromTool.dat"), *fixture);
}

TEST(SaveData, FilesFromAnotherRunOfTheStoreReadBack) {
    AppFixture first;
    first.get<SaveData>().save("system/errorLog.dat", Directory::Temporary, sampleRecord());
    first.get<SaveData>().save("rawData.txt", sampleRecord());

    // The second platform opens the first one's data directory with the same kind of device and
    // settings. The two stores share no memory, so whatever is needed to decipher must come from
    // the settings and the file itself.
    auto options =
        plat::PlatformOptions::withDataDir(testing_support::assetsDir(), first.p.data.path());
    options.device = device("device");
    plat::Platform platform(std::make_unique<plat::HeadlessBackend>(), std::move(options));
    cpr::App second(platform, cpr::AppOptions{{}, shippedSettings()});
    auto& store = second.require<SaveData>();
    auto log = store.load("system/errorLog.dat", Directory::Temporary);
    ASSERT_TRUE(log);
    EXPECT_TRUE(sameRecord((*log), sampleRecord()));
    EXPECT_TRUE(store.load("rawData.txt"));
}

TEST(SaveData, NestedNamesCreateTheirDirectories) {
    AppFixture f;
    ASSERT_TRUE(f.get<SaveData>().save("a/b/c.txt", sampleRecord()));
    EXPECT_TRUE(std::filesystem::is_directory(f.p->files().pathFor("a/b", Directory::Document)));
    EXPECT_TRUE(f.get<SaveData>().load("a/b/c.txt"));
}

TEST(SaveData, PlainFileIsRewrittenEncipheredWhenAKeyEnciphers) {
    AppFixture f;
    // Written through the platform's files and not the store, which would have enciphered it.
    f.p->files().write("old.json", Directory::Document, R"({"a":1})");
    auto& store = f.get<SaveData>();
    auto first = store.load("old.json");
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["a"].asNumber(), 1);
    // No save was called: loading the plain file is what rewrote it.
    EXPECT_NE(fileText(f, "old.json").front(), '{');
    // This load reads the enciphered text, so it shows that the rewriting kept the record.
    auto second = store.load("old.json");
    ASSERT_TRUE(second);
    EXPECT_TRUE(sameRecord((*first), (*second)));
}

TEST(SaveData, SimulatorWritesPlainAndRewritesEncipheredFilesPlain) {
    AppFixture device_;
    // The enciphered text has to come from a device fixture, because the simulator's store writes
    // plain JSON.
    device_.get<SaveData>().save("rawData.txt", sampleRecord());
    const std::string sealed = fileText(device_, "rawData.txt");

    AppFixture sim(device("simulator"));
    auto& store = sim.get<SaveData>();
    EXPECT_TRUE(store.noEncryption());
    store.save("plain.txt", sampleRecord());
    EXPECT_EQ(fileText(sim, "plain.txt"), *plat::toJson(sampleRecord()));
    sim.p->files().write("rawData.txt", Directory::Document, sealed);
    // The simulator still deciphers with its key although noEncryption() is true; the setting
    // governs what is written, and the load leaves the file plain.
    auto loaded = store.load("rawData.txt");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(fileText(sim, "rawData.txt"), *plat::toJson(sampleRecord()));
}

TEST(SaveData, EmptyKeyWritesPlainAndReadsPlainOnly) {
    AppFixture f;
    auto& store = f.get<SaveData>();
    store.save("plain.txt", Directory::Document, sampleRecord(), "");
    EXPECT_EQ(fileText(f, "plain.txt").front(), '{');
    EXPECT_TRUE(store.load("plain.txt", Directory::Document, ""));
    EXPECT_EQ(fileText(f, "plain.txt").front(), '{');  // not rewritten
    // Saved without a key argument, this goes out under the store's own key: the key given to the
    // calls above applied to those calls alone.
    store.save("sealed.txt", sampleRecord());
    EXPECT_EQ(store.load("sealed.txt", Directory::Document, "").fault(), cpr::Fault::Invalid);
}

TEST(SaveData, RefusalsAndMissingFiles) {
    AppFixture f;
    auto& store = f.get<SaveData>();
    store.save("keep.txt", sampleRecord());
    const std::string before = fileText(f, "keep.txt");
    // A value that is not a table is refused before the file is touched, so the earlier record
    // survives both attempts.
    EXPECT_FALSE(store.save("keep.txt", Value("not a table")));
    EXPECT_FALSE(store.save("keep.txt", Value(3)));
    EXPECT_EQ(fileText(f, "keep.txt"), before);
    // The resource directory is not a place to save to, and the fault says so: Refused, not
    // WriteFailed.
    EXPECT_EQ(store.save("x.txt", Directory::Resource, sampleRecord()).fault(),
              cpr::Fault::Refused);

    EXPECT_EQ(store.load("absent.txt").fault(), cpr::Fault::NotFound);
    // Each content fails at a different point. "QUJD", for example, is valid base64 but decodes to
    // the three bytes "ABC", too short to hold a 16-byte IV.
    for (const char* content : {"", "not base64 at all!", "QUJD", "{broken json"}) {
        f.p->files().write("bad.txt", Directory::Document, content);
        EXPECT_EQ(store.load("bad.txt").fault(), cpr::Fault::Invalid) << content;
        EXPECT_EQ(fileText(f, "bad.txt"), content);  // never rewritten
    }
    EXPECT_TRUE(store.remove("bad.txt"));
    // Removing a file that is already gone is a failure too, reported as WriteFailed and not as
    // the NotFound that load gives.
    auto again = store.remove("bad.txt");
    EXPECT_FALSE(again);
    EXPECT_EQ(again.fault(), cpr::Fault::WriteFailed);
    EXPECT_FALSE(again.error().message.empty());
}

TEST(SaveData, SaveInterruptedMidWriteLeavesTheOldFile) {
    AppFixture f;
    auto& store = f.get<SaveData>();
    ASSERT_TRUE(store.save("rawData.txt", sampleRecord()));
    const std::string before = fileText(f, "rawData.txt");

    auto big = Table::make();
    // Large enough to pass the child's limit for certain: the three quoted keys alone take 26
    // characters, so 20000 entries need over 520000 bytes against a limit of 65536.
    for (int i = 0; i < 20000; ++i) {
        big->push(Table::object({{"data", i * 1.25}, {"startTime", i}, {"endTime", i + 1}}));
    }
    // The child gets a copy of the memory but works on the same files, so the parent can look at
    // what the killed write left on disk.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The process dies inside the write, as on a crash or power loss: the file-size limit
        // kills it with SIGXFSZ once 64 KiB have been written.
        rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        rlimit size{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
        // Expected not to return. If it does, _exit ends the child with status 0, without running
        // the rest of the test or the fixture's destructors there, and the WIFSIGNALED check fails
        // in the parent.
        store.save("rawData.txt", Value(big));
        ::_exit(0);
    }
    // Waiting also reaps the child. Until then its process id stays in use, and the clean-up below
    // goes by the id in the temporary file's name.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // The partial bytes went to a temporary file beside the target, so the old text is unchanged
    // byte for byte.
    EXPECT_EQ(fileText(f, "rawData.txt"), before);
    auto loaded = store.load("rawData.txt");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(sameRecord((*loaded), sampleRecord()));
    // The dead write's temporary file stays until the store next starts.
    EXPECT_EQ(f.p->files().list(Directory::Document).size(), 2u);
    // A second app on the same platform stands for the next start; requiring SaveData in it is
    // what runs the clean-up.
    cpr::App next(*f.p, cpr::AppOptions{{}, shippedSettings()});
    next.require<SaveData>();
    EXPECT_EQ(f.p->files().list(Directory::Document), std::vector<std::string>{"rawData.txt"});
}

TEST(SaveData, MissingCipherPluginWritesPlainAndLeavesEncipheredFilesAlone) {
    AppFixture sealedRun;
    sealedRun.get<SaveData>().save("rawData.txt", sampleRecord());
    const std::string sealed = fileText(sealedRun, "rawData.txt");

    AppFixture f;
    // Has to come before the first get<SaveData>(), since the store finds out at its start whether
    // it can encipher.
    f.get<ModuleUtility>().removePreload(ModuleUtility::kCipherPlugin);
    auto& store = f.get<SaveData>();
    EXPECT_TRUE(hasLine(f, "WARNING: Cannot use encryption in save data"));
    EXPECT_FALSE(store.canEncrypt());
    // With no cipher at hand a new key is refused, not accepted and then left unused.
    EXPECT_FALSE(store.setCurEncryption(std::string("key")));
    store.save("plain.txt", sampleRecord());
    EXPECT_EQ(fileText(f, "plain.txt").front(), '{');
    f.p->files().write("sealed.txt", Directory::Document, sealed);
    // The enciphered text cannot be read here, but it must stay as it is so that a run with the
    // plugin can still open it.
    EXPECT_EQ(store.load("sealed.txt").fault(), cpr::Fault::Invalid);
    EXPECT_EQ(fileText(f, "sealed.txt"), sealed);
}

TEST(SaveData, UnusableConfiguredCipherFallsBackWithAWarning) {
    // Known to the library or not, none of these runs a record with the store's key material.
    for (const char* name : {"no-such-cipher", "des-cbc", "bf-cbc", "rc4", "aes-256-xts",
                             "aes-128-xts", "id-aes256-wrap"}) {
        auto settings = shippedSettings();
        // Set before the fixture is built, because the store tries the configured cipher when it
        // starts.
        settings->set("SAVE_DATA_DEFAULT_CIPHER", name);
        AppFixture f(device("device"), settings);
        auto& store = f.get<SaveData>();
        EXPECT_TRUE(hasLine(f, "WARNING: General setting cannot use. Use default setting instead."))
            << name;
        EXPECT_EQ(store.currentCipherName(), std::string("aes-256-cbc")) << name;
        EXPECT_EQ(store.currentKey(), std::string("9B1F6A2C5E07"));
        // The fallback has to work and not just be reported, so a record goes through it in full.
        ASSERT_TRUE(store.save("system/errorLog.dat", Directory::Temporary, sampleRecord()))
            << name;
        auto loaded = store.load("system/errorLog.dat", Directory::Temporary);
        ASSERT_TRUE(loaded) << name;
        EXPECT_TRUE(sameRecord((*loaded), sampleRecord()));
    }
}

TEST(SaveData, UsableCiphersAreKeptAndRoundTripEveryRecordLength) {
    // The key-wrap mode with padding writes more than a block beyond its input.
    for (const char* name : {"aes-128-cbc", "id-aes256-wrap-pad", "chacha20"}) {
        auto settings = shippedSettings();
        settings->set("SAVE_DATA_DEFAULT_CIPHER", name);
        AppFixture f(device("device"), settings);
        auto& store = f.get<SaveData>();
        EXPECT_FALSE(
            hasLine(f, "WARNING: General setting cannot use. Use default setting instead."))
            << name;
        EXPECT_EQ(store.currentCipherName(), std::string(name));
        // Lengths on both sides of 8, 16 and 32 move the record across padding boundaries; the
        // JSON around the text adds the same amount to each. Zero covers an empty string value.
        for (std::size_t length : {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 33}) {
            const std::string text(length, 'x');
            const Value record = Table::object({{"t", text}});
            ASSERT_TRUE(store.save("r.dat", record)) << name << " " << length;
            EXPECT_NE(fileText(f, "r.dat").front(), '{');
            auto loaded = store.load("r.dat");
            ASSERT_TRUE(loaded) << name << " " << length;
            // Compared as a value, so padding left on or bytes cut off at the end would show.
            EXPECT_EQ((*loaded)["t"], Value(text));
        }
    }
}

TEST(SaveData, TemporaryFilesOfInterruptedSavesAreRemovedAtStart) {
    AppFixture f;
    // Starts this app's store while the directories are still free of leftovers, so the removal
    // checked below is the work of the second app's start.
    f.get<SaveData>();
    const plat::Files& files = f.p->files();
    const auto now = std::filesystem::file_time_type::clock::now();
    auto place = [&](const std::string& name, Directory dir, std::chrono::minutes age) {
        // Runs for both directories, which is why "system" also appears in the document listing
        // expected below.
        files.makeDirectory("system", dir);
        ASSERT_TRUE(files.write(name, dir, "partial").ok);
        // Comes after the write, which would itself set the modification time to the present.
        std::filesystem::last_write_time(files.pathFor(name, dir), now - age);
    };
    // The parent of the test process serves as an id that belongs to another running process,
    // whose temporary files might still be in use.
    const std::string live = std::to_string(::getppid());
    // This process's own id can turn up on an old file when ids are reused; the age tells such a
    // file from one that this run is writing.
    const std::string mine = std::to_string(::getpid());
    using std::chrono::minutes;
    place("rawData.txt.tmp-999999999-0", Directory::Document, minutes(0));  // no such process
    place("system/errorLog.dat.tmp-999999998-7", Directory::Temporary, minutes(0));
    place("rawData.txt.tmp-" + mine + "-3", Directory::Document, minutes(5));  // before this run
    // For an id that is still running the age decides: 61 minutes is old enough to remove, while
    // the 1 minute of writing.txt is not.
    place("old.txt.tmp-" + live + "-1", Directory::Document, minutes(61));
    place("writing.txt.tmp-" + live + "-2", Directory::Document, minutes(1));  // may be running
    // Contains ".tmp-" but not the process id and counter that follow it in a write's name, so
    // even 600 minutes of age do not make it a leftover.
    place("notes.tmp-draft", Directory::Document, minutes(600));               // not a write's
    place("keep.txt", Directory::Document, minutes(600));

    cpr::App next(*f.p, cpr::AppOptions{{}, shippedSettings()});
    next.require<SaveData>();
    EXPECT_EQ(files.list(Directory::Document),
              (std::vector<std::string>{"keep.txt", "notes.tmp-draft", "system",
                                        "writing.txt.tmp-" + live + "-2"}));
    EXPECT_EQ(files.list(Directory::Temporary, "system"), std::vector<std::string>{});
}

TEST(SaveData, SetCurEncryptionKeepsOrChangesTheCipher) {
    AppFixture f;
    auto& store = f.get<SaveData>();
    // An unknown cipher makes the whole call fail: the new key is not taken either.
    EXPECT_FALSE(store.setCurEncryption(std::string("k2"), std::string("bogus")));
    EXPECT_EQ(store.currentKey(), std::string("9B1F6A2C5E07"));
    EXPECT_TRUE(store.setCurEncryption(std::string("k2"), std::string("aes-128-cbc")));
    EXPECT_EQ(store.currentCipherName(), std::string("aes-128-cbc"));
    // Without a cipher argument the one in force stays, here aes-128-cbc and not the default.
    EXPECT_TRUE(store.setCurEncryption(std::string("k3")));
    EXPECT_EQ(store.currentCipherName(), std::string("aes-128-cbc"));
    store.save("k3.txt", sampleRecord());
    EXPECT_TRUE(store.load("k3.txt"));
    EXPECT_TRUE(store.setCurEncryption(std::string("")));
    // With no key in force the store has nothing to encipher with, and the save below comes out
    // plain.
    EXPECT_FALSE(store.currentKey().has_value());
    store.save("plain.txt", sampleRecord());
    EXPECT_EQ(fileText(f, "plain.txt").front(), '{');
}

TEST(SaveData, NoEncryptionSwitchNeedsTwoMatchingCallsWithin200ms) {
    AppFixture f;
    auto& store = f.get<SaveData>();
    auto call = [&](bool flag) { store.forceSetNoEncryptionFlag(flag); };
    call(true);
    // 250 ms is past the 200 ms window opened by the first call. Time is moved by hand, so the
    // test does not sleep.
    f.p->advance(250);
    call(true);  // too late: only arms the switch again
    EXPECT_FALSE(store.noEncryption());
    f.p->advance(100);
    call(false);  // the other boolean disarms it
    EXPECT_FALSE(store.noEncryption());
    // Arms the switch afresh at 350 ms; the matching call comes at 450 ms, within the window, and
    // turns the flag on.
    call(true);
    f.p->advance(100);
    call(true);
    EXPECT_TRUE(store.noEncryption());
}

// A call with the other boolean changes nothing and disarms the switch, cancelling its window:
// the next call only arms it again, for a window of its own.
TEST(SaveData, NoEncryptionSwitchIgnoresAndDisarmsOnTheOtherBoolean) {
    struct Call {
        double after;  // ms since the call before
        bool flag;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        bool noEncryption;
    };
    // In the third case true arms at 0, false disarms at 50 and true at 100 merely arms again, so
    // the flag stays off although the two true calls are 100 ms apart. The fourth goes on to arm
    // at 150 and match at 250, which turns it on.
    const std::vector<Case> cases{
        {"same twice", {{0, true}, {100, true}}, true},
        {"other second", {{0, false}, {100, true}}, false},
        {"other second, then the first again", {{0, true}, {50, false}, {50, true}}, false},
        {"rearmed after the other", {{0, true}, {50, false}, {100, true}, {100, true}}, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own fixture, so neither an armed switch nor a flag already on carries
        // over to the next.
        AppFixture f;
        auto& store = f.get<SaveData>();
        ASSERT_FALSE(store.noEncryption());
        for (const Call& call : c.calls) {
            f.p->advance(call.after);
            store.forceSetNoEncryptionFlag(call.flag);
        }
        EXPECT_EQ(store.noEncryption(), c.noEncryption) << c.name;
        // Once the flag is on, the other boolean second turns it off no more than on.
        if (store.noEncryption()) {
            // 300 ms lets the window of the case's last calls run out, so the next two calls form
            // a pair of their own.
            f.p->advance(300);
            store.forceSetNoEncryptionFlag(true);
            store.forceSetNoEncryptionFlag(false);
            EXPECT_TRUE(store.noEncryption()) << c.name;
            store.save("plain.txt", sampleRecord());
            EXPECT_EQ(fileText(f, "plain.txt").front(), '{') << c.name;
        }
    }
}

TEST(ModuleUtility, DeliveredLanguageTablesAreFoundOnTheDefaultPath) {
    AppFixture f;
    auto& probe = f.get<ModuleUtility>();
    EXPECT_TRUE(probe.checkModuleExist("Localization/en"));
    EXPECT_TRUE(probe.checkModuleExist("Localization/zh-Hant"));
    EXPECT_FALSE(probe.checkModuleExist("Localization/xx"));
}

TEST(ModuleUtility, ProbeAnswersFromLoadedPreloadPathAndSearchers) {
    testing_support::TempDir resources;
    std::filesystem::create_directories(resources.path() / "Localization");
    plat::Files::writeAtomically(resources.path() / "Localization/en.json", "{}");
    plat::Files::writeAtomically(resources.path() / "data_table.json", "{}");
    // The temporary directory takes the place of the resources, so the probe can find just the two
    // JSON files written above; saved data goes to a subdirectory.
    auto options = plat::PlatformOptions::withDataDir(resources.path(), resources.path() / "data");
    plat::Platform platform(std::make_unique<plat::HeadlessBackend>(), std::move(options));
    cpr::App app(platform, cpr::AppOptions{{}, shippedSettings()});
    auto& probe = app.require<ModuleUtility>();

    EXPECT_TRUE(probe.checkModuleExist("Utility/ModuleUtility"));  // loaded
    // The plugin has no file here; being registered as a preload is enough for it to exist.
    EXPECT_TRUE(probe.checkModuleExist(ModuleUtility::kCipherPlugin));
    EXPECT_TRUE(probe.checkModuleExist("Localization/en"));
    EXPECT_TRUE(probe.checkModuleExist("data.table"));  // "." becomes "_"
    EXPECT_FALSE(probe.checkModuleExist("Localization/fr"));

    // In a path template "!" stands for the resource directory and "?" for the module name, so
    // this one turns "Localization" into the directory itself.
    probe.setSearchPath("!/?");
    EXPECT_FALSE(probe.checkModuleExist("Localization"));  // a directory is no module
    // Empty templates between semicolons match nothing, and the remaining one points to a place
    // without the file.
    probe.setSearchPath(";;/nowhere/?.json");
    EXPECT_FALSE(probe.checkModuleExist("Localization/en"));
    // The ordinary search path still finds nothing, so the hit below comes from the native path,
    // which is tried as well.
    probe.setNativeSearchPath("!/?.json");
    EXPECT_TRUE(probe.checkModuleExist("Localization/en"));
    // No file, preload or loaded module has this name, so the positive answer can come from the
    // added searcher alone.
    probe.addSearcher([](std::string_view name) { return name == "plugin.extra"; });
    EXPECT_TRUE(probe.checkModuleExist("plugin.extra"));
}

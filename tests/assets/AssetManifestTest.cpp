// Every picture and sound listed in tools/assets/manifest.json is committed under assets/ with
// the size the screens lay it out at. Image sizes come straight from the file headers (PNG
// IHDR, JPEG start-of-frame), sound lengths from the MP3 Info frame, so nothing is decoded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Value.hpp"
#include "platform/crypto/Crypto.hpp"

namespace {

const std::string kSourceDir = CPR_SOURCE_DIR;
const std::string kManifest = kSourceDir + "/tools/assets/manifest.json";
const std::string kAssets = kSourceDir + "/assets/";
constexpr double kMp3FrameSamples = 1152;  // MPEG-1 layer III; half that for MPEG-2 and 2.5

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives nothing, while an empty file gives an empty vector, so
// callers can tell the two apart.
std::optional<Bytes> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins four bytes with the highest first, as PNG and the Xing header store them: 00 00 08 CA is 8
// * 256 + 202 = 2250. There is no range check here, so callers test the length first.
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

std::uint32_t be16(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 8) | std::uint32_t{b[at + 1]};
}

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

std::optional<Size> pngSize(const Bytes& b) {
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Twenty-four bytes cover the signature (8), the chunk length and type (8), and the width and
    // height (8), so the reads below stay in range.
    if (b.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), b.begin()))
        return std::nullopt;
    if (std::string(b.begin() + 12, b.begin() + 16) != "IHDR") return std::nullopt;
    return Size{be32(b, 16), be32(b, 20)};
}

// Walks the marker segments to the first start-of-frame (baseline, extended or progressive).
std::optional<Size> jpegSize(const Bytes& b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    // The furthest byte read in a pass is at + 8, the low byte of the width, so this bound covers
    // every access in the loop.
    while (at + 9 < b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const unsigned marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::size_t length = be16(b, at + 2);
        // The excluded codes lie in the same range but are no frame headers: C4 holds Huffman
        // tables, C8 is reserved and CC sets arithmetic coding conditions.
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // After the length comes one byte of sample precision, then the height and only then the
        // width, hence the swapped offsets.
        if (isFrame) return Size{be16(b, at + 7), be16(b, at + 5)};
        // The stored length counts its own two bytes but not the two of the marker. A segment at 2
        // with length 4 therefore ends at 8, where the next marker starts.
        at += 2 + length;
    }
    return std::nullopt;
}

// Chooses the parser by file name, not by content, and the match is case-sensitive. A PNG saved as
// .jpg therefore fails in jpegSize instead of passing unnoticed.
std::optional<Size> imageSize(const std::string& path, const Bytes& b) {
    if (path.ends_with(".png")) return pngSize(b);
    if (path.ends_with(".jpg") || path.ends_with(".jpeg")) return jpegSize(b);
    return std::nullopt;
}

// Playing time of an MP3 from its first frame's Xing/Info header, less the encoder delay and
// padding the LAME tag records; nothing when the file carries no such header.
std::optional<double> mp3Seconds(const Bytes& b) {
    std::size_t at = 0;
    if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
        // An ID3v2 tag stores its size in four bytes of seven bits each, without its own ten-byte
        // header. Bytes 00 00 02 01 mean 2 * 128 + 1 = 257, so the first audio frame starts at
        // 267.
        at = 10 + ((std::size_t{b[6]} & 0x7F) << 21 | (std::size_t{b[7]} & 0x7F) << 14 |
                   (std::size_t{b[8]} & 0x7F) << 7 | (std::size_t{b[9]} & 0x7F));
    }
    // A frame header opens with eleven set bits: all of the first byte and the top three of the
    // second.
    if (at + 4 > b.size() || b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0) return std::nullopt;
    // Version bits: 3 is MPEG-1, 2 is MPEG-2, 0 is MPEG-2.5; layer bits 1 are layer III.
    const unsigned version = (b[at + 1] >> 3) & 0x03;
    const bool layer3 = ((b[at + 1] >> 1) & 0x03) == 0x01;
    // Version value 1 is reserved, so such a header is not accepted as a frame.
    if (version == 1 || !layer3) return std::nullopt;
    const unsigned rateIndex = (b[at + 2] >> 2) & 0x03;
    // Rate index 3 is reserved and would also read past the three-entry table.
    if (rateIndex > 2) return std::nullopt;
    static const unsigned kMpeg1Rates[] = {44100, 48000, 32000};
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: index 0 gives 44100, 22050 or
    // 11025 Hz.
    const unsigned divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    const double rate = static_cast<double>(kMpeg1Rates[rateIndex]) / divisor;
    const bool mpeg1 = version == 3;
    const double frameSamples = mpeg1 ? kMp3FrameSamples : kMp3FrameSamples / 2;
    const bool mono = (b[at + 3] >> 6) == 0x03;
    // The Xing/Info tag sits after the four-byte frame header and the side information, whose
    // length depends on version and channel mode. In an MPEG-1 stereo frame the tag therefore
    // starts 36 bytes into the frame.
    const std::size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::size_t tag = at + 4 + sideInfo;
    // Twelve bytes hold the id, the flags and the frame count, which are read next.
    if (tag + 12 > b.size()) return std::nullopt;
    const std::string id(b.begin() + static_cast<long>(tag),
                         b.begin() + static_cast<long>(tag) + 4);
    if (id != "Info" && id != "Xing") return std::nullopt;
    const std::uint32_t flags = be32(b, tag + 4);
    // Bit 0 says that the frame count is present; without it the next field would mean something
    // else and no length could be worked out.
    if ((flags & 0x1) == 0) return std::nullopt;
    const double frames = be32(b, tag + 8);
    double samples = frames * frameSamples;
    // A full Xing header takes 120 bytes: id, flags, frame count and byte count at 4 each, a
    // 100-byte seek table and 4 for quality. The encoder's tag follows it.
    const std::size_t lame = tag + 120;
    if (lame + 24 <= b.size() && std::string(b.begin() + static_cast<long>(lame),
                                             b.begin() + static_cast<long>(lame) + 4) == "LAME") {
        // Two 12-bit numbers share three bytes. 24 05 A0 gives a delay of 0x240 = 576 and a
        // padding of 0x5A0 = 1440 samples.
        const std::uint32_t delay = (std::uint32_t{b[lame + 21]} << 4) | (b[lame + 22] >> 4);
        const std::uint32_t padding = ((std::uint32_t{b[lame + 22]} & 0x0F) << 8) | b[lame + 23];
        samples -= delay + padding;
    }
    // For example, 100 MPEG-1 frames hold 115200 samples; less 576 + 1440 that leaves 113184,
    // about 2.57 seconds at 44100 Hz.
    return samples / rate;
}

// One manifest record with the name of the top-level list it came from; the area serves only to
// make failure messages findable.
struct Entry {
    std::string area;
    plat::Value record;
    std::string path() const { return record["path"].asString(); }
};

// Flattens the lists of all areas into one vector. A manifest that is missing or malformed gives
// an empty vector, which the first test rejects; the loops over images and sounds would have
// nothing to check.
std::vector<Entry> manifestEntries() {
    std::vector<Entry> entries;
    const auto bytes = readFile(kManifest);
    if (!bytes) return entries;
    const auto manifest = plat::fromJson(std::string(bytes->begin(), bytes->end()));
    if (!manifest || !manifest->isTable()) return entries;
    for (const auto& [area, list] : manifest->asTable()->entries()) {
        if (!list.isTable()) continue;
        for (const auto& record : list.asTable()->items())
            entries.push_back({area, record});
    }
    return entries;
}

bool isSound(const std::string& path) {
    return path.ends_with(".mp3");
}

TEST(AssetManifest, ListsTheScreensFilesInEveryArea) {
    const auto entries = manifestEntries();
    ASSERT_FALSE(entries.empty()) << kManifest << " is missing or not JSON";
    for (const auto& e : entries) {
        const std::string path = e.path();
        EXPECT_FALSE(path.empty()) << "entry without a path in " << e.area;
        EXPECT_TRUE(path.starts_with("Images/") || path.starts_with("Sounds/")) << path;
        // Sounds have no dimensions in this check; their length is tested against the file itself
        // further down.
        if (!isSound(path)) {
            EXPECT_GT(e.record["width"].asNumber(), 0) << path;
            EXPECT_GT(e.record["height"].asNumber(), 0) << path;
        }
    }
    // The files the start-up sequence and the meter cannot run without.
    for (const char* required :
         {"Images/Common/qel_app_background.jpg", "Images/Common/doctor.png",
          "Images/Common/flowchart.jpg", "Sounds/QEL_BG.mp3", "Sounds/beat.mp3",
          "Sounds/incorrect_freq.mp3", "Sounds/incorrect_depth.mp3", "Sounds/5min_pass.mp3"}) {
        bool listed = false;
        for (const auto& e : entries)
            listed = listed || e.path() == required;
        EXPECT_TRUE(listed) << required << " is not in the manifest";
    }
}

// A worded picture comes in every language of the app's list ("name_LANG.ext" beside the
// English "name.ext"), each as large as the English one, so the screens place any of them alike.
TEST(AssetManifest, WordedPicturesComeInEveryLanguageAtTheEnglishSize) {
    const auto setting = readFile(kAssets + "Localization/Setting.json");
    ASSERT_TRUE(setting);
    const auto list = plat::fromJson(std::string(setting->begin(), setting->end()));
    ASSERT_TRUE(list && list->isTable());
    std::vector<std::string> languages;
    // English is left out because its picture carries the plain name without a suffix.
    for (const auto& language : (*list)["supportedLanguage"].asTable()->items())
        if (language.asString() != "en") languages.push_back(language.asString());
    ASSERT_FALSE(languages.empty());

    const auto entries = manifestEntries();
    // The returned pointer refers into entries, so that vector must not change while a result is
    // in use.
    auto listed = [&](const std::string& path) -> const Entry* {
        for (const auto& e : entries)
            if (e.path() == path) return &e;
        return nullptr;
    };
    int worded = 0;
    for (const auto& e : entries) {
        const std::string path = e.path();
        const std::size_t dot = path.rfind('.');
        if (isSound(path) || dot == std::string::npos) continue;
        const std::string stem = path.substr(0, dot), ext = path.substr(dot);
        bool anyVariant = false;
        for (const auto& language : languages)
            anyVariant = anyVariant || listed(stem + "_" + language + ext);
        // A picture without any variant counts as wordless, but a single variant makes the whole
        // set compulsory. Variants pass through here as well: "title_fr.png" would need
        // "title_fr_fr.png", so it is skipped.
        if (!anyVariant) continue;
        ++worded;
        for (const auto& language : languages) {
            const Entry* variant = listed(stem + "_" + language + ext);
            ASSERT_NE(variant, nullptr) << path << " has no " << language << " picture";
            EXPECT_EQ(variant->record["width"], e.record["width"]) << variant->path();
            EXPECT_EQ(variant->record["height"], e.record["height"]) << variant->path();
        }
    }
    // The splash title and the flow chart carry words.
    EXPECT_GE(worded, 2);
}

TEST(AssetManifest, EveryImageHasItsListedSizeAndFrameGeometry) {
    for (const auto& e : manifestEntries()) {
        const std::string path = e.path();
        if (isSound(path)) continue;
        SCOPED_TRACE(path);
        const auto bytes = readFile(kAssets + path);
        ASSERT_TRUE(bytes) << "missing";
        const auto size = imageSize(path, *bytes);
        ASSERT_TRUE(size) << "not a readable PNG or JPEG";
        EXPECT_EQ(size->width, e.record["width"].asNumber());
        EXPECT_EQ(size->height, e.record["height"].asNumber());
        // Only sprite sheets carry a frame count; for a plain picture the size is all there is to
        // compare.
        if (e.record["frameCount"].isNil()) continue;
        const auto frameWidth = static_cast<std::uint32_t>(e.record["frameWidth"].asNumber());
        const auto frameHeight = static_cast<std::uint32_t>(e.record["frameHeight"].asNumber());
        const auto count = static_cast<std::uint32_t>(e.record["frameCount"].asNumber());
        // These stop the test before the divisions below could divide by zero.
        ASSERT_GT(frameWidth, 0u);
        ASSERT_GT(frameHeight, 0u);
        ASSERT_GT(count, 0u);
        // Frames fill the sheet row by row, so the sheet is a whole grid that holds them all
        // and has no row left empty.
        EXPECT_EQ(size->width % frameWidth, 0u);
        EXPECT_EQ(size->height % frameHeight, 0u);
        const std::uint32_t columns = size->width / frameWidth;
        const std::uint32_t rows = size->height / frameHeight;
        // A 400 x 300 sheet of 100 x 100 frames has 4 columns and 3 rows, so counts from 9 to 12
        // pass: 13 would not fit, and 8 would leave the last row empty.
        EXPECT_GE(columns * rows, count);
        EXPECT_GT(count, columns * (rows - 1));
    }
}

// Pictures that screens show magnified come at more pixels a unit too ("scales": the file
// "name@2x.png" beside "name.png" for 2): each as large as the plain one times its density,
// rounded half up, and no denser file lies in assets/ that the manifest does not list, as the
// app would draw it.
TEST(AssetManifest, DenserPicturesHaveTheirScaledSizeAndAreAllListed) {
    std::set<std::string> listed;
    int denser = 0;
    for (const auto& e : manifestEntries()) {
        const std::string path = e.path();
        if (e.record["scales"].isNil()) continue;
        ASSERT_TRUE(e.record["scales"].isTable()) << path;
        const std::size_t dot = path.rfind('.');
        ASSERT_NE(dot, std::string::npos) << path;
        for (const auto& scale : e.record["scales"].asTable()->items()) {
            const double density = scale.asNumber();
            EXPECT_GT(density, 1.0) << path;
            char number[16];
            std::snprintf(number, sizeof number, "%g", density);
            const std::string name = path.substr(0, dot) + "@" + number + "x" + path.substr(dot);
            SCOPED_TRACE(name);
            listed.insert(name);
            const auto bytes = readFile(kAssets + name);
            ASSERT_TRUE(bytes) << "missing";
            const auto size = imageSize(name, *bytes);
            ASSERT_TRUE(size) << "not a readable PNG or JPEG";
            EXPECT_EQ(size->width, std::floor(e.record["width"].asNumber() * density + 0.5));
            EXPECT_EQ(size->height, std::floor(e.record["height"].asNumber() * density + 0.5));
            ++denser;
        }
    }
    EXPECT_GT(denser, 100);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kAssets + "Images")) {
        const std::string name = std::filesystem::relative(entry.path(), kAssets).generic_string();
        if (entry.is_regular_file() && name.find('@') != std::string::npos) {
            EXPECT_TRUE(listed.contains(name)) << name << " is not in the manifest's scales";
        }
    }
}

TEST(AssetManifest, EverySoundIsAnMp3OfItsListedLength) {
    for (const auto& e : manifestEntries()) {
        const std::string path = e.path();
        if (!isSound(path)) continue;
        SCOPED_TRACE(path);
        const auto bytes = readFile(kAssets + path);
        ASSERT_TRUE(bytes) << "missing";
        const auto seconds = mp3Seconds(*bytes);
        ASSERT_TRUE(seconds) << "not an MPEG layer III file with an Info header";
        EXPECT_GT(*seconds, 0.0);
        if (e.record["minSeconds"].isNumber()) {
            EXPECT_GE(*seconds, e.record["minSeconds"].asNumber());
        }
        if (e.record["maxSeconds"].isNumber()) {
            EXPECT_LE(*seconds, e.record["maxSeconds"].asNumber());
        }
        // The download a second of sound costs; 2 % over the rate for the Info frame and the
        // encoder's delay and padding, which the playing time leaves out.
        if (e.record["maxKbps"].isNumber()) {
            const double kbps = static_cast<double>(bytes->size()) * 8.0 / *seconds / 1000.0;
            EXPECT_LE(kbps, e.record["maxKbps"].asNumber() * 1.02);
        }
    }
}

// The English prompts are the recordings the meter's timing was worked out with: rendering
// the other voices leaves them as they were, byte for byte.
TEST(AssetManifest, EnglishPromptsAreTheOriginalRecordings) {
    struct Case {
        const char* path;
        const char* sha256;
    };
    const Case cases[] = {
        {"Sounds/30sec_pass.mp3",
         "a197e0b082ccad7f59c995a570c3d277a4fe4832a43463bde6b42340bd8e5b1e"},
        {"Sounds/1min_pass.mp3",
         "f104b0f40e91677a89dd52df9e834935b644504dcfa729ae696a31e93a3ff98f"},
        {"Sounds/1_5min_pass.mp3",
         "f5c33ab960f29d851e9e01f54547ed3d15b397c72cb359d4dddb4eb5c078dc1e"},
        {"Sounds/2min_pass.mp3",
         "44c487dfe1389b9ea7a0916401b3c23577438a1733fdfbd19c4b14f19c969511"},
        {"Sounds/2_5min_pass.mp3",
         "c85e77e9221014dcb1299c8aa1ed9c26664dbe399bcf4d26cfe6a1a5f39c19a4"},
        {"Sounds/3min_pass.mp3",
         "d79fe16eaebb44b5b1b3de85581c5e29fbd8d462432319c0c22d29b26ae22bf8"},
        {"Sounds/3_5min_pass.mp3",
         "679fbea322ce4c946d629621a2dee8934e8569d06e9f4adecf508cf56be0fc4a"},
        {"Sounds/4min_pass.mp3",
         "e457dd2ed3f276fe746cd555c391710686f394f47f3837331b95fafc55ce5b4c"},
        {"Sounds/4_5min_pass.mp3",
         "3e5f06a5851082059a1fd81e871228a855fda85503b4d88d0372056a32bfeb37"},
        {"Sounds/5min_pass.mp3",
         "cb2192d4d3bcb58154c80aa16c21a60b076ea4be90902ea355eb57bb025dd601"},
        {"Sounds/incorrect_freq.mp3",
         "8061264558cf58ba57827cda22671e16b0acb9e715d80ec4867c4a0443e0c4f2"},
        {"Sounds/incorrect_depth.mp3",
         "7bd64f530c0998c01468336eee1978fdeb4e3f5be8de824c02884395930f758f"},
    };
    for (const Case& c : cases) {
        const auto bytes = readFile(kAssets + c.path);
        ASSERT_TRUE(bytes) << c.path;
        const std::string digest = plat::sha256(std::string(bytes->begin(), bytes->end()));
        std::string hex;
        for (unsigned char byte : digest) {
            static const char kDigits[] = "0123456789abcdef";
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 0x0F];
        }
        EXPECT_EQ(hex, c.sha256) << c.path;
    }
}

TEST(AssetHeaders, SizesAreReadFromPngAndJpegHeaders) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0,    13,
                 'I',  'H', 'D', 'R', 0,    0,    0x08, 0xCA, 0, 0, 0x08, 0xCA};
    // The sample is exactly 24 bytes long, the shortest input pngSize accepts, and 0x08CA is 2250.
    const auto p = pngSize(png);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 2250u);
    EXPECT_EQ(p->height, 2250u);
    // Damages the first letter of the chunk type while the signature stays valid, so the IHDR
    // check alone must reject it.
    png[12] = 'X';
    EXPECT_FALSE(pngSize(png));

    // SOI, an APP0 segment to skip, then a progressive SOF2 of 2000 x 1250.
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0,    4, 0, 0, 0xFF, 0xC2, 0, 11,
                        8,    0x04, 0xE2, 0x07, 0xD0, 3, 0, 0, 0,    0,    0};
    // The APP0 segment at 2 has length 4, which leads to the frame marker at 8. The height is then
    // read at 13 (04 E2 = 1250) and the width at 15 (07 D0 = 2000).
    const auto j = jpegSize(jpeg);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->width, 2000u);
    EXPECT_EQ(j->height, 1250u);
    // These four bytes pass the start-of-image check but are too few for the marker loop to run,
    // so the final return gives the empty result.
    EXPECT_FALSE(jpegSize(Bytes{0xFF, 0xD8, 0x00, 0x00}));
}

}  // namespace

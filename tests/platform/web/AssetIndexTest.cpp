// The asset index that the browser build lays out and times by: it must agree with what the
// desktop reads from the files themselves, and refuse anything that is not an index.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "TestPlatform.hpp"
#include "platform/backends/web/AssetIndexBuilder.hpp"
#include "platform/core/AssetIndex.hpp"
#include "platform/display/ImageSizes.hpp"
#include "platform/media/Audio.hpp"
#include "platform/media/FontFaces.hpp"

namespace {

using plat::AssetIndex;
using testing_support::assetsDir;
using testing_support::TempDir;
using testing_support::TestPlatform;

// The loops run over the index and ask the desktop readers for the same names, so a wrong entry
// fails here, while a file the builder left out shows only in the skipped text or in the count and
// name checks.
TEST(AssetIndex, BuiltFromTheShippedAssetsAgreesWithTheDesktopReaders) {
    std::string skipped;
    AssetIndex index = plat::web::buildAssetIndex(assetsDir(), skipped);
    EXPECT_EQ(skipped, "");
    TestPlatform platform;
    auto& sizes = platform->get<plat::ImageSizes>();
    // Without this the loop below would pass on an empty map, having compared nothing.
    ASSERT_GT(index.images.size(), 100u);
    for (const auto& [name, size] : index.images) {
        auto natural = sizes.naturalSize(name);
        // ASSERT and not EXPECT, because the next two lines dereference the result.
        ASSERT_TRUE(natural) << name;
        EXPECT_EQ(size.width, natural->width) << name;
        EXPECT_EQ(size.height, natural->height) << name;
    }
    // Like the count above: one sound that must be present makes sure the next loop runs at least
    // once.
    ASSERT_TRUE(index.sounds.count("Sounds/QEL_BG.mp3"));
    for (const auto& [name, ms] : index.sounds) {
        EXPECT_DOUBLE_EQ(ms, *plat::soundFileDuration(assetsDir() / name)) << name;
    }
    EXPECT_TRUE(index.images.count("Images/Common/cancelBtn.png"));
}

// The browser sets its lines as far apart as the index says: that must be the desktop's own
// line skip at every size a text may have (sizes count in eighths of a pixel), and close to it
// beyond the sizes the index lists.
TEST(AssetIndex, TheLineSkipsAreTheDesktopsAtEverySize) {
    std::string skipped;
    AssetIndex index = plat::web::buildAssetIndex(assetsDir(), skipped);
    // One entry for each of the three keys below, so together with the lookups in the loop this
    // rules out a further family.
    ASSERT_EQ(index.lineSkips.size(), 3u);
    std::unique_ptr<plat::FontFaces> faces = plat::openFontFaces(assetsDir());
    // The key is the index's name for a family, the Font is what the desktop picks a file by. The
    // Font in the last row goes unused, since the loop takes chineseFile() for that key.
    const std::pair<std::string, plat::Font> families[] = {
        {"DejaVu Sans", plat::Font::system()},
        {"DejaVu Sans:bold", plat::Font::systemBold()},
        {"WenQuanYi Micro Hei", plat::Font::system()},
    };
    for (const auto& [key, font] : families) {
        const std::string& file =
            key == "WenQuanYi Micro Hei" ? faces->chineseFile() : faces->fileFor(font);
        // Multiples of an eighth, such as 6.875 = 55/8 and 23.875 = 191/8, so that a table with
        // whole or half pixels alone would not pass.
        for (double size : {6.0, 6.875, 13.75, 14.0, 14.5, 19.625, 23.875, 47.25, 64.0}) {
            // A key or size without an answer gives an empty result, which equals no number and so
            // fails too.
            EXPECT_EQ(index.lineSkip(key, size), faces->lineSkip(faces->face(file, size)))
                << key << " at " << size;
        }
        double beyond = 100.0;
        EXPECT_NEAR(*index.lineSkip(key, beyond), faces->lineSkip(faces->face(file, beyond)), 1.0)
            << key;
    }
    // A family that is not in the index gets no answer at all, not some default spacing.
    EXPECT_FALSE(index.lineSkip("Comic Sans", 14.0));
}

TEST(AssetIndex, LeavesOutAndNamesFilesThatCannotBeRead) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Images");
    std::ofstream(dir.path() / "Images/broken.png") << "not a picture";
    std::ofstream(dir.path() / "notes.txt") << "ignored";
    // A real picture beside the broken one shows that an unreadable file costs only its own entry.
    std::filesystem::copy_file(assetsDir() / "Images/Common/cancelBtn.png",
                               dir.path() / "Images/ok.png");
    std::string skipped;
    AssetIndex index = plat::web::buildAssetIndex(dir.path(), skipped);
    // The text is compared whole: the path is relative to the given folder and ends in a newline,
    // and notes.txt is passed over without being named.
    EXPECT_EQ(skipped, "Images/broken.png\n");
    // The broken picture must not leave an entry behind, not even one with a size of zero.
    EXPECT_EQ(index.images.size(), 1u);
    EXPECT_TRUE(index.images.count("Images/ok.png"));
}

// The values are picked to get lost easily: a space and Chinese characters in names, and a length
// that becomes 1234.57 if it is written with six digits.
TEST(AssetIndex, ReadsBackWhatItWrites) {
    AssetIndex index;
    index.images["Images/a b.png"] = {640, 480};
    index.images["Images/中文.png"] = {1, 2};
    index.sounds["Sounds/beat.mp3"] = 1234.5678;
    index.lineSkips["DejaVu Sans:bold"] = {1.1640625, {1, 2, 3}};
    auto back = AssetIndex::fromJson(index.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, index);
}

TEST(AssetIndex, RefusesWhatIsNotAnIndex) {
    // The texts go from no object at all, through a missing "images" or "sounds", to single values
    // of the wrong kind: a size with one number, a string or a fraction, a length in words, a list
    // where an object belongs. The last ones do the same for "lineSkips", among them a perPixel of
    // 0 beside an empty bySize, and a fraction in bySize.
    const char* cases[] = {
        "",
        "[]",
        "{\"images\": {}}",
        "{\"sounds\": {}}",
        "{\"images\": {\"a.png\": [1]}, \"sounds\": {}}",
        "{\"images\": {\"a.png\": [1, \"2\"]}, \"sounds\": {}}",
        "{\"images\": {\"a.png\": [1.5, 2]}, \"sounds\": {}}",
        "{\"images\": {\"a.png\": [1, 2.5]}, \"sounds\": {}}",
        "{\"images\": {}, \"sounds\": {\"a.mp3\": \"long\"}}",
        "{\"images\": {}, \"sounds\": []}",
        "{\"images\": {}, \"sounds\": {}, \"lineSkips\": {\"DejaVu Sans\": 1.2}}",
        "{\"images\": {}, \"sounds\": {}, \"lineSkips\": {\"F\": {\"perPixel\": 0, "
        "\"bySize\": []}}}",
        "{\"images\": {}, \"sounds\": {}, \"lineSkips\": {\"F\": {\"perPixel\": 1, "
        "\"bySize\": [1.5]}}}",
        "{\"images\": {}, \"sounds\": {}, \"lineSkips\": []}",
    };
    for (const char* text : cases)
        EXPECT_FALSE(AssetIndex::fromJson(text)) << text;
    // The smallest text that is accepted. It shows that "lineSkips" may be absent, so the cases
    // above that hold it are refused for its content.
    EXPECT_TRUE(AssetIndex::fromJson("{\"images\": {}, \"sounds\": {}}"));
    EXPECT_FALSE(AssetIndex::read("/nonexistent/index.json"));
}

}  // namespace

// Pictures that come at 2 and 3 times their pixels: which file a screen draws, and that the
// layout never sees the difference.
#include <gtest/gtest.h>

#include <fstream>

#include "TestPlatform.hpp"
#include "platform/display/DisplayObjects.hpp"

using namespace plat;

namespace {

// Sizes are read from the header alone, so a header is picture enough here.
void writePngHeader(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height) {
    std::filesystem::create_directories(file.parent_path());
    unsigned char b[33] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (int i = 0; i < 4; ++i) {
        // Both sizes are stored most significant byte first, the width from offset 16 and the
        // height from 20: 300 becomes 0, 0, 1, 44. The bytes after them stay zero.
        b[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        b[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b), sizeof b);
}

// A data folder of test pictures and a platform that reads from it. The folder is declared first
// and so destroyed last, after the platform using it; the files are written before the platform is
// created.
struct Pictures {
    testing_support::TempDir dir;
    std::unique_ptr<Platform> platform;
    Pictures() {
        auto put = [&](const char* name, std::uint32_t w, std::uint32_t h) {
            writePngHeader(dir.path() / "Images" / name, w, h);
        };
        put("all.png", 100, 50);
        put("all@2x.png", 200, 100);
        put("all@3x.png", 300, 150);
        put("plain.png", 100, 50);
        put("stale.png", 100, 50);
        put("stale@2x.png", 190, 100);  // left from an older, narrower picture
        put("stale@3x.png", 300, 150);
        // There is no 2x file for this one, so the choice goes straight from 1 to 3.
        put("three.png", 101, 51);
        put("three@3x.png", 303, 153);
        put("big.png", 2250, 1125);
        put("big@1.5x.png", 3375, 1688);  // 1687.5 rounded half up
        // With two dots in the name, the scale goes before the last extension, not before the
        // first.
        put("back.jpg.png", 96, 40);
        put("back.jpg@4x.png", 384, 160);
        put("sheet.png", 400, 100);
        put("sheet@2x.png", 800, 200);
        platform = std::make_unique<Platform>(std::make_unique<HeadlessBackend>(),
                                              PlatformOptions::withDataDir(dir.path(), dir.path()));
    }
};

}  // namespace

TEST(DenserPictures, TheScreenDrawsTheLeastDenseFileWithinTheUpscaleLimit) {
    Pictures pictures;
    auto& sizes = pictures.platform->get<ImageSizes>();
    // Enlarging a file 1.2 times is still allowed and 1.25 times is not: 2.4 / 2 is 1.2 and keeps
    // the 2x file, 2.5 / 2 is 1.25 and moves on to 3x. When even the densest file falls short, as
    // at 1.9 / 1.5, it is taken anyway. A file whose size is not the plain one times its scale is
    // passed over: stale@2x is 190 wide where 200 is due, so 1.875 gets the 3x file.
    struct Case {
        const char* path;
        double pixelsPerUnit;
        const char* drawn;
        double density;
    } cases[] = {
        {"Images/all.png", 1.0, "Images/all.png", 1},
        {"Images/all.png", 1.2, "Images/all.png", 1},  // 1.2 times its pixels is still sharp
        {"Images/all.png", 1.25, "Images/all@2x.png", 2},
        {"Images/all.png", 2.4, "Images/all@2x.png", 2},
        {"Images/all.png", 2.5, "Images/all@3x.png", 3},
        {"Images/all.png", 4.1, "Images/all@3x.png", 3},  // a tablet: the densest there is
        {"Images/plain.png", 3.0, "Images/plain.png", 1},
        {"Images/stale.png", 1.875, "Images/stale@3x.png", 3},
        {"Images/three.png", 1.5, "Images/three@3x.png", 3},
        {"Images/three.png", 1.0, "Images/three.png", 1},
        {"Images/big.png", 1.8, "Images/big@1.5x.png", 1.5},
        {"Images/big.png", 1.9, "Images/big@1.5x.png", 1.5},
        {"Images/back.jpg.png", 4.1, "Images/back.jpg@4x.png", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.pixelsPerUnit));
        auto drawn = sizes.drawnFile(c.path, c.pixelsPerUnit);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->path, c.drawn);
        EXPECT_EQ(drawn->density, c.density);
    }
    EXPECT_FALSE(sizes.drawnFile("Images/absent.png", 3.0));
    EXPECT_EQ(ImageSizes::denserName("Images/Guide/pad.png", 2), "Images/Guide/pad@2x.png");
    // The only dot belongs to a folder, so there is no extension to put the scale before, and the
    // result is empty.
    EXPECT_EQ(ImageSizes::denserName("Images/v1.0/pad", 3), "");
    EXPECT_EQ(ImageSizes::denserName("Images/Common/doctor.png", 1.5),
              "Images/Common/doctor@1.5x.png");
}

TEST(DenserPictures, LayoutKeepsThePlainSizeWhileTheDrawingTakesTheDenserPixels) {
    Pictures pictures;
    Platform& p = *pictures.platform;
    p.device().contentScale = 2.925;  // an 844 x 390 phone at 3 pixels a point
    // The 2x file would be enlarged 2.925 / 2 = 1.46 times, so the 3x one is drawn. sourceSize is
    // in that file's pixels, while width, height and naturalSize keep to the plain file.
    auto image = Image::create(p, "Images/all.png", &p.stage());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 100);
    EXPECT_EQ(image->height(), 50);
    EXPECT_EQ(image->naturalSize(), (Size{100, 50}));
    EXPECT_EQ(image->sourceSize(), (Size{300, 150}));
    EXPECT_EQ(image->shows(), "Images/all.png");

    // This sheet has no 3x file, so 2x is the densest there is. Frames are described in plain
    // pixels, 100 x 100, but frameRect answers in the drawn file's: frame 1, counting from 0,
    // starts at x 200.
    auto sheet = ImageSheet::create(p, "Images/sheet.png", {100, 100, 4});
    ASSERT_TRUE(sheet);
    auto sprite = Sprite::create(p, sheet, {}, &p.stage());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width(), 100);
    EXPECT_EQ(sheet->naturalSize(), (Size{400, 100}));
    EXPECT_EQ(sheet->columns(), 4);
    EXPECT_EQ(sheet->frameRect(1), (Rect{200, 0, 400, 200}));

    // Pictures builds its Platform on a HeadlessBackend, so the cast holds.
    const DrawList& list = static_cast<HeadlessBackend&>(p.backend()).frameList(p);
    int drawn = 0;
    for (const DrawCommand& c : list.commands()) {
        if (c.op == DrawOp::Image) {
            // Counted because the checks in this loop would pass unnoticed if no picture were
            // drawn.
            ++drawn;
            EXPECT_EQ(*c.path, "Images/all@3x.png");
            EXPECT_EQ(c.source, (Rect{0, 0, 300, 150}));
            EXPECT_EQ(c.rect, (Rect{-50, -25, 50, 25}));
        } else if (c.op == DrawOp::ImagePart) {
            ++drawn;
            EXPECT_EQ(*c.path, "Images/sheet@2x.png");
            EXPECT_EQ(c.source, (Rect{0, 0, 200, 200}));
            EXPECT_EQ(c.sheetWidth, 800);
            EXPECT_EQ(c.rect, (Rect{-50, -50, 50, 50}));
        }
    }
    EXPECT_EQ(drawn, 2);

    // Made at a size, it is drawn from the file that holds that size's pixels: half the size
    // on this phone is 1.46 pixels a unit, which the 2x file shows sharp.
    auto half = Image::create(p, "Images/all.png", 50, 25);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->drawnPath(), "Images/all@2x.png");
    EXPECT_EQ(half->width(), 50);
    EXPECT_EQ(half->naturalSize(), (Size{100, 50}));
    // 200 units are 585 pixels here, 5.85 for each of the plain file's 100, so the densest file is
    // taken.
    auto twice = Image::create(p, "Images/all.png", 200, 100);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->drawnPath(), "Images/all@3x.png");
    EXPECT_FALSE(Image::create(p, "Images/absent.png", 50, 25));

    // A screen of one pixel a unit draws the plain file.
    p.device().contentScale = 1.0;
    auto plain = Image::create(p, "Images/all.png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->drawnPath(), "Images/all.png");
    EXPECT_EQ(plain->sourceSize(), (Size{100, 50}));
}

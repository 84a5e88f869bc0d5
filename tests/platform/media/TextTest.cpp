#include "platform/media/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "TestPlatform.hpp"
#include "platform/media/LineBreaks.hpp"
#include "platform/media/Snapshot.hpp"

namespace {

using plat::Text;
using plat::TextOptions;

TextOptions opts(std::string text, double size = 14, double width = 0, double height = 0) {
    TextOptions o;
    o.text = std::move(text);
    o.fontSize = size;
    o.width = width;
    o.height = height;
    return o;
}

TEST(Text, MeasuresWithTheRealFont) {
    testing_support::TestPlatform p;
    auto small = Text::create(*p, opts("Start", 14));
    auto large = Text::create(*p, opts("Start", 28));
    ASSERT_TRUE(small->hasFont());
    EXPECT_NE(small->fontFile().find("DejaVuSans"), std::string::npos);
    EXPECT_GT(small->width(), 20.0);
    EXPECT_LT(small->width(), 60.0);
    EXPECT_NEAR(large->width(), 2 * small->width(), 3.0);
    EXPECT_DOUBLE_EQ(small->height(), small->lineHeight());
    EXPECT_GT(Text::create(*p, opts("WWWW"))->width(), Text::create(*p, opts("iiii"))->width());
}

TEST(Text, BoldIsWiderThanRegular) {
    testing_support::TestPlatform p;
    auto regular = Text::create(*p, opts("Compression depth"));
    TextOptions boldOptions = opts("Compression depth");
    boldOptions.font = plat::Font::systemBold();
    auto bold = Text::create(*p, boldOptions);
    EXPECT_NE(regular->fontFile(), bold->fontFile());
    EXPECT_GT(bold->width(), regular->width());
}

TEST(Text, ChineseIsSetInTheChineseFont) {
    testing_support::TestPlatform p;
    auto text = Text::create(*p, opts("心肺復甦法 30", 20));
    EXPECT_NE(text->fontFile().find("wqy"), std::string::npos);
    EXPECT_GT(text->width(), 5 * 15.0);
}

TEST(Text, WrapsAtSpacesWithinTheWidth) {
    testing_support::TestPlatform p;
    auto text = Text::create(*p, opts("Push hard and fast in the centre of the chest", 16, 120));
    ASSERT_GT(text->lines().size(), 2u);
    EXPECT_DOUBLE_EQ(text->width(), 120.0);
    EXPECT_DOUBLE_EQ(text->height(), text->lineHeight() * text->lines().size());
    for (const std::string& line : text->lines()) {
        EXPECT_LE(Text::create(*p, opts(line, 16))->width(), 120.0) << line;
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
    }
}

TEST(Text, ChineseWrapsBetweenCharacters) {
    testing_support::TestPlatform p;
    auto text = Text::create(*p, opts("確保環境安全然後檢查患者反應", 20, 100));
    EXPECT_GT(text->lines().size(), 2u);
}

TEST(Text, BoxHeightAndNewlines) {
    testing_support::TestPlatform p;
    auto text = Text::create(*p, opts("one\ntwo\nthree", 14, 200, 100));
    EXPECT_EQ(text->lines().size(), 3u);
    EXPECT_DOUBLE_EQ(text->height(), 100.0);
    auto grown = Text::create(*p, opts("one\ntwo\nthree", 14, 200, 0));
    EXPECT_DOUBLE_EQ(grown->height(), 3 * grown->lineHeight());
}

TEST(Text, ChangingTheTextMeasuresAgain) {
    testing_support::TestPlatform p;
    auto text = Text::create(*p, opts("1"));
    double one = text->width();
    text->setText("10.5");
    EXPECT_GT(text->width(), one);
    EXPECT_EQ(text->shows(), "10.5");
}

}  // namespace

namespace {

// Columns of a raster that hold any ink.
std::pair<int, int> inkColumns(const plat::Raster& raster) {
    int first = raster.width(), last = -1;
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            if (raster.pixel(x, y)[3] > 0.0f) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

}  // namespace

TEST(Text, LinesSetLargerThanTheyWereMeasuredStayWholeWithTheirOverrun) {
    testing_support::TestPlatform p;
    TextOptions o = opts("Stand clear: no one touches the person while the AED analyses.", 16, 380);
    o.align = plat::TextAlign::Center;
    auto text = Text::create(*p, o);
    text->setFillColor({1, 1, 1});
    for (double scale : {1.0, 1.6, 1.8, 2.0, 3.0}) {
        double over = text->overrun(scale);
        int w = static_cast<int>(std::ceil(text->width() * scale + over)) + 2;
        int h = static_cast<int>(std::ceil(text->height() * scale)) + 2;
        plat::Raster raster(w, h);
        text->drawInto(raster, 1 + over / 2, 1, scale, 1.0);  // centred: half the overrun a side
        auto [first, last] = inkColumns(raster);
        EXPECT_GE(first, 1) << scale;
        EXPECT_LT(last, w - 1) << scale;
    }
}

TEST(Text, ChinesePunctuationNeverStartsALineAndOpeningBracketsNeverEndOne) {
    testing_support::TestPlatform p;
    // Widths at which a plain character break would put the mark first on the next line.
    const std::string sentence =
        "讓患者仰臥在堅硬平坦的表面上，跪在患者胸旁。請人（如有）取來除顫器。";
    auto probe = Text::create(*p, opts("讓", 16));
    for (int chars = 4; chars <= 14; ++chars) {
        auto text = Text::create(*p, opts(sentence, 16, probe->width() * chars + 1));
        ASSERT_GT(text->lines().size(), 1u);
        for (const std::string& line : text->lines()) {
            for (const char* mark : {"。", "，", "）"}) {
                EXPECT_NE(line.rfind(mark, 0), 0u) << chars << " chars: " << line;
            }
            EXPECT_FALSE(line.size() >= 3 && line.compare(line.size() - 3, 3, "（") == 0)
                << chars << " chars: " << line;
        }
    }
}

TEST(Text, ABoxedTextShrinksToFitItsBoxButNotBelowTheLegibleFloor) {
    testing_support::TestPlatform p;
    const std::string words = "CPR\nTEACHING\nGUIDE";
    // Fits at its size: stays as it is.
    auto roomy = Text::create(*p, opts(words, 16, 130, 100));
    EXPECT_DOUBLE_EQ(roomy->fontSize(), 16);
    // Three lines of 16 need about 56 units: in 40 it shrinks until they fit.
    auto tight = Text::create(*p, opts(words, 16, 130, 40));
    EXPECT_LT(tight->fontSize(), 16);
    EXPECT_GE(tight->fontSize(), plat::kLegibleSize);
    EXPECT_LE(tight->lineHeight() * tight->lines().size(), 40.5);
    // A word wider than the line shrinks it rather than being cut.
    auto narrow = Text::create(*p, opts("Compressions", 16, 90));
    EXPECT_LT(narrow->fontSize(), 16);
    EXPECT_EQ(narrow->lines().size(), 1u);
    // No box can make it smaller than the floor.
    auto tiny = Text::create(*p, opts(words, 16, 130, 10));
    EXPECT_DOUBLE_EQ(tiny->fontSize(), plat::kLegibleSize);
    TextOptions floored = opts(words, 16, 130, 10);
    floored.minFontSize = 13;
    EXPECT_DOUBLE_EQ(Text::create(*p, floored)->fontSize(), 13);
    // Without a wrap width there is no box to fit.
    EXPECT_DOUBLE_EQ(Text::create(*p, opts(words, 16, 0, 10))->fontSize(), 16);
}

TEST(Text, LineBoundsFollowTheAlignment) {
    testing_support::TestPlatform p;
    TextOptions o = opts("a\nlonger line", 14, 200);
    o.align = plat::TextAlign::Center;
    auto text = Text::create(*p, o);
    auto lines = text->lineBounds();
    ASSERT_EQ(lines.size(), 2u);
    const plat::Rect box = text->localBounds();
    EXPECT_NEAR((lines[0].xMin + lines[0].xMax) / 2, (box.xMin + box.xMax) / 2, 0.01);
    EXPECT_LT(lines[0].width(), lines[1].width());
    EXPECT_DOUBLE_EQ(lines[0].yMin, box.yMin);
    EXPECT_DOUBLE_EQ(lines[1].yMin, box.yMin + text->lineHeight());
    o.align = plat::TextAlign::Right;
    EXPECT_DOUBLE_EQ(Text::create(*p, o)->lineBounds()[0].xMax, box.xMax);
}

// A wrapped English text leaves no single short word on a line when a better break exists,
// also where its authored line breaks meet the wrapping; breaks that fit the box stay.
TEST(Text, WrappedEnglishLeavesNoLoneShortWord) {
    testing_support::TestPlatform p;
    auto measure = [&](const std::string& s) { return Text::create(*p, opts(s, 16))->width(); };
    const std::string shout = "Shout for help and call\nthe emergency number,\nphone on speaker.";
    struct Case {
        const char* name;
        std::string text;
        double width;
        std::vector<std::string> lines;  // empty: only the rule is held
    };
    const Case cases[] = {
        // The box of the guide's narrow captions: each authored line overflows it.
        {"authoredBreaksGiveWay", shout, measure("Shout for help and") + 2, {}},
        // The menu's labels: each word on its line, although the three would fit on one.
        {"authoredBreaksThatFitStay",
         "CPR\nTEACHING\nGUIDE",
         measure("CPR TEACHING GUIDE") + 20,
         {"CPR", "TEACHING", "GUIDE"}},
        {"oneParagraph",
         "Push hard and fast in the centre of the chest",
         measure("Push hard and fast in") + 2,
         {}},
        {"aParagraphBreakStays",
         "Push hard and fast on the chest\n\nthen keep going",
         measure("Push hard and fast") + 2,
         {}},
        {"chineseKeepsItsBreaks",
         "請大聲呼救吧\n致電",
         measure("請大聲呼救") + 2,
         {"請大聲呼救", "吧", "致電"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = Text::create(*p, opts(c.text, 16, c.width));
        const std::vector<std::string>& lines = text->lines();
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines);
        }
        ASSERT_GE(lines.size(), 2u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(measure(lines[i]), c.width) << lines[i];
            const bool oneWord = lines[i].find(' ') == std::string::npos;
            // Where the lines are given, the authored ones stand as they are.
            if (c.lines.empty() && plat::latinOnly(lines[i]) && oneWord && !lines[i].empty()) {
                EXPECT_GE(measure(lines[i]), plat::kLoneWordShare * c.width) << lines[i];
            }
        }
    }
    // The paragraph break is still an empty line between the two blocks.
    auto broken = Text::create(*p, opts(cases[3].text, 16, cases[3].width));
    EXPECT_NE(std::find(broken->lines().begin(), broken->lines().end(), ""), broken->lines().end());
}

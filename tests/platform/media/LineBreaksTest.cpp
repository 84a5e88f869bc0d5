#include "platform/media/LineBreaks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character one unit wide, so widths count characters.
double characters(const std::string& s) {
    double n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

struct Case {
    const char* name;
    std::string paragraph;
    double width;
    std::vector<std::string> lines;
};

class Wrapping : public ::testing::TestWithParam<Case> {};

TEST_P(Wrapping, BreaksBetweenWordsAndNeverBeforeClosingMarks) {
    const Case& c = GetParam();
    EXPECT_EQ(plat::wrapParagraph(c.paragraph, c.width, characters), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    LineBreaks, Wrapping,
    ::testing::Values(
        // A plain character break would leave 口 alone on the second line.
        Case{"ChestStaysWhole", "將雙手放在胸口中央", 6, {"將雙手放在", "胸口中央"}},
        Case{"CallStaysWhole", "大聲呼喚患者", 3, {"大聲", "呼喚", "患者"}},
        Case{"CentimetreStaysWhole", "按壓深度為5至6厘米", 9, {"按壓深度為5至6", "厘米"}},
        Case{"SimplifiedToo", "将双手放在胸口中央", 6, {"将双手放在", "胸口中央"}},
        Case{"SimplifiedCentimetre", "按压深度5-6厘米", 7, {"按压深度5-6", "厘米"}},
        // The mark travels with the word before it.
        Case{"CommaNeverStartsALine", "中央，用力按壓", 3, {"中央，", "用力", "按壓"}},
        Case{"FullStopNeverStartsALine", "輕拍雙肩。", 4, {"輕拍", "雙肩。"}},
        Case{"BracketNeverEndsALine", "請人（如有）取來", 4, {"請人", "（如有）", "取來"}},
        // Latin text breaks at spaces and drops them at the line's end.
        Case{"LatinAtSpaces", "Push hard and fast", 10, {"Push hard", "and fast"}},
        Case{"LatinPunctuation", "Stand clear: no one", 12, {"Stand clear:", "no one"}},
        Case{"RangesStayWhole", "press 5-6 cm", 9, {"press 5-6", "cm"}},
        // Only a word wider than the line is cut.
        Case{"TooLongWordIsCut", "Compressions", 5, {"Compr", "essio", "ns"}},
        Case{"Empty", "", 5, {""}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LineBreaks, PiecesJoinToTheParagraph) {
    for (std::string p : {"將雙手放在胸口中央，用力按壓5至6厘米。", "Check for   breathing (10 s).",
                          "CPR 心肺復甦法：30 次按壓"}) {
        std::string joined;
        for (const std::string& piece : plat::lineSegments(p))
            joined += piece;
        EXPECT_EQ(joined, p);
    }
}

TEST(LineBreaks, ACutIsReported) {
    bool cut = false;
    plat::wrapParagraph("Push hard", 5, characters, &cut);
    EXPECT_FALSE(cut);
    plat::wrapParagraph("Compressions", 5, characters, &cut);
    EXPECT_TRUE(cut);
}

}  // namespace

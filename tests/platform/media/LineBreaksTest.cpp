/*
 * Checks how paragraphs are broken into lines, using a measure that counts characters so that no
 * font is needed. Most expectations come from a table file, each row of which becomes a test of
 * its own. Separate tests check that the table was read, that the pieces lose no text and that
 * cutting a word is reported.
 */
#include "platform/media/LineBreaks.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace {

// Every character one unit wide, so widths count characters.
double characters(const std::string& s) {
    double n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a three-byte Chinese
    // character counts as 1.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

struct Case {
    std::string name;
    std::string paragraph;
    double width = 0;
    std::vector<std::string> lines;
};

// gtest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The table that the browser's build is held to as well (tests/web/line-breaks.test.mjs).
std::vector<Case> tableCases() {
    std::vector<Case> cases;
    std::ifstream in(CPR_SOURCE_DIR "/tests/platform/media/line-breaks.tsv");
    std::string row;
    while (std::getline(in, row)) {
        if (row.empty() || row[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(row.substr(start, tab - start));
        fields.push_back(row.substr(start));
        // A row holds name, width, paragraph and at least one expected line; shorter rows are
        // dropped.
        if (fields.size() < 4) continue;
        cases.push_back({fields[0], fields[2], std::stod(fields[1]),
                         std::vector<std::string>(fields.begin() + 3, fields.end())});
    }
    return cases;
}

class Wrapping : public ::testing::TestWithParam<Case> {};

TEST_P(Wrapping, BreaksBetweenWordsAndNeverBeforeClosingMarks) {
    const Case& c = GetParam();
    EXPECT_EQ(plat::wrapParagraph(c.paragraph, c.width, characters), c.lines);
}

INSTANTIATE_TEST_SUITE_P(LineBreaks, Wrapping, ::testing::ValuesIn(tableCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // gtest needs these names to be unique and made of ASCII letters,
                             // digits or underscores, which binds the table's first column.
                             return info.param.name;
                         });

TEST(LineBreaks, TheTableIsRead) {
    // A table that cannot be opened yields no cases and thus no wrapping tests, which would
    // otherwise go unnoticed.
    EXPECT_GE(tableCases().size(), 20u);
}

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
    // Both words have 4 characters and fit in 5, so a break at the space is enough; the 12 of
    // "Compressions" must be cut.
    plat::wrapParagraph("Push hard", 5, characters, &cut);
    EXPECT_FALSE(cut);
    plat::wrapParagraph("Compressions", 5, characters, &cut);
    EXPECT_TRUE(cut);
}

}  // namespace

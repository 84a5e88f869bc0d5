/*
 * Checks how text recordings from several phone apps become readings on one scale: seconds, g, and
 * z near -1 with the screen up. Most tests hand a whole text to parseRecording and look at either
 * the recording or the error, whose wording and line number are pinned. One feeds RecordingReader
 * in pieces over two passes, the first to find the units and the second to deliver readings with
 * them. The unit and the direction are judged from the values, so the made-up data must keep a
 * believable gravity even where a test is about something else.
 */
#include "app/measure/Recording.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

using cpr::parseRecording;

namespace {

std::string fixture(const std::string& name) {
    return (std::filesystem::path(CPR_SOURCE_DIR) / "tests/measure/data" / name).string();
}

// Binary mode leaves line ends as the file has them, so the parser meets any carriage returns
// itself. A file that can't be opened gives an empty text, and the test then fails with the
// parser's message about an empty file.
cpr::RecordingResult readRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    return parseRecording(text, path);
}

}  // namespace

// The native file is the yardstick; the other three hold the same motion in their own units, signs
// and column names. Each must come out equal to it within the precision its app writes.
TEST(Recording, FourFormatsGiveTheSameReadingsInTheMetersTerms) {
    auto native = readRecording(fixture("native.csv"));
    ASSERT_TRUE(native.recording) << native.error;
    EXPECT_EQ(native.recording->format, "native");
    const auto& base = native.recording->readings;
    // The loops below index by this size, so a wrong count has to stop the test here.
    ASSERT_EQ(base.size(), 1200u);
    // Fixes the sign convention first: with the screen up, gravity reads about -1 on z. If the
    // yardstick were the wrong way round, the comparisons below would prove nothing.
    EXPECT_LT(base[0].z, -0.9);

    struct Case {
        const char* file;
        const char* format;
        bool metres, turned;
        double tolerance;  // g: the precision each app writes
    };
    // Unit and direction vary independently: one file needs both scaling and turning, one only
    // scaling, one only turning.
    for (const Case& c : {Case{"phyphox.csv", "phyphox", true, true, 1e-5},
                          Case{"sensor-logger.csv", "sensor-logger", true, false, 1e-5},
                          Case{"physics-toolbox.csv", "physics-toolbox", false, true, 1e-4}}) {
        auto parsed = readRecording(fixture(c.file));
        ASSERT_TRUE(parsed.recording) << parsed.error;
        const auto& r = *parsed.recording;
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(r.metresPerSecondSquared, c.metres) << c.file;
        EXPECT_EQ(r.turnedRound, c.turned) << c.file;
        ASSERT_EQ(r.readings.size(), base.size()) << c.file;
        // Steps of 97 sample 13 of the 1200 rows, from 0 to 1164, so drift towards the end would
        // show.
        for (std::size_t i = 0; i < base.size(); i += 97) {
            EXPECT_NEAR(r.readings[i].t, base[i].t, 1e-3) << c.file << " " << i;
            EXPECT_NEAR(r.readings[i].x, base[i].x, c.tolerance) << c.file << " " << i;
            EXPECT_NEAR(r.readings[i].y, base[i].y, c.tolerance) << c.file << " " << i;
            EXPECT_NEAR(r.readings[i].z, base[i].z, c.tolerance) << c.file << " " << i;
        }
    }
}

TEST(Recording, HeaderVariantsAndNumberForms) {
    // phyphox's short header, tab separated; semicolons with decimal commas; a clock time.
    auto tabs = parseRecording(
        "\"Time (s)\"\t\"X (m/s^2)\"\t\"Y (m/s^2)\"\t\"Z (m/s^2)\"\n"
        "5.999583336E-4\t0.1\t0.2\t9.8\n1.06E-2\t0.1\t0.2\t9.81\n",
        "tabs.csv");
    ASSERT_TRUE(tabs.recording) << tabs.error;
    EXPECT_NEAR(tabs.recording->readings[0].t, 5.999583336E-4, 1e-15);
    // The file's z is positive, so the axes are turned round as well as divided by gravity: 9.81
    // m/s² becomes about -1 g.
    EXPECT_NEAR(tabs.recording->readings[1].z, -9.81 / cpr::STANDARD_GRAVITY, 1e-12);

    // With semicolons between fields a comma is the decimal point, so "0,01" is one number. The
    // line ends are CRLF, and the carriage return must not become part of the last field.
    auto semicolons = parseRecording(
        "\"Time (s)\";\"Acceleration x (m/s^2)\";\"Acceleration y (m/s^2)\";\"Acceleration z "
        "(m/s^2)\"\r\n"
        "0,01;0,1;0,2;-9,8\r\n",
        "semi.csv");
    ASSERT_TRUE(semicolons.recording) << semicolons.error;
    EXPECT_NEAR(semicolons.recording->readings[0].t, 0.01, 1e-15);
    // z is already negative in this file, so its sign has to be left alone.
    EXPECT_FALSE(semicolons.recording->turnedRound);

    // The group after the last colon is milliseconds: from 01:250 to 01:260 is 0.01 s. Just the
    // difference is checked, which leaves open where the time line starts.
    auto clock = parseRecording(
        "time,gFx,gFy,gFz,TgF\n12:00:01:250,0,0,1,1\n12:00:01:260,0,0,1,1\n", "clock.csv");
    ASSERT_TRUE(clock.recording) << clock.error;
    EXPECT_NEAR(clock.recording->readings[1].t - clock.recording->readings[0].t, 0.01, 1e-9);
    // Values already in g are turned but not scaled, so 1 becomes exactly -1.
    EXPECT_EQ(clock.recording->readings[0].z, -1);
}

TEST(Recording, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {
             Case{"a,b,c\n1,2,3\n", "r.csv:1: unknown recording format"},
             Case{"\n\nt,x,y,z\n0,0,0,-1\n0.01,0,0\n", "r.csv:5: malformed row: too few fields"},
             Case{"t,x,y,z\n0,0,0,-1\n0.01,0,zero,-1\n",
                  "r.csv:3: malformed row: not a number: \"zero\""},
             Case{"t,x,y,z\n0.02,0,0,-1\n0.01,0,0,-1\n",
                  "r.csv:3: malformed row: time goes backwards"},
             Case{"", "r.csv: empty file, no header"},
         }) {
        auto parsed = parseRecording(c.text, "r.csv");
        EXPECT_FALSE(parsed.recording);
        EXPECT_EQ(parsed.error, c.message);
    }
}

// The header is accepted and the numbers are well formed; it is their size that refuses the file.
// The three magnitudes are about 0.02 to 0.04, far too small to hold gravity in either unit. The
// fault belongs to the whole file, so the message has no line number.
TEST(Recording, AccelerationWithoutGravityIsRefused) {
    auto parsed = parseRecording(
        "time,seconds_elapsed,z,y,x\n1,0.00,0.01,0.02,0.01\n"
        "2,0.01,-0.03,0.01,0.02\n3,0.02,0.02,0.0,-0.01\n",
        "linear.csv");
    EXPECT_FALSE(parsed.recording);
    EXPECT_NE(parsed.error.find("linear.csv: holds acceleration without gravity"),
              std::string::npos);
}

TEST(Recording, NumbersReadExactlyAsStrtodReadsThem) {
    // The fast decimal path must round as the library does, for every form the apps write.
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> value(-20, 20);
    std::uniform_int_distribution<int> scale(-14, -2);  // x and y stay small beside 1 g
    // Every count of digits on either side of the point, eight at a time and one at a time.
    const char* forms[] = {"%.9E",  "%.5f",  "%.17g", "%.3f", "%.6e", "%.19f", "%g",
                           "%.1f",  "%.2f",  "%.7f",  "%.8f", "%.9f", "%.11f", "%.15f",
                           "%.16f", "%.17f", "%.18f", "%.4f", "%.6f", "%.10f", "%.0f"};
    constexpr int kForms = static_cast<int>(std::size(forms));
    std::string text = "t,x,y,z\n";
    // Fields are kept as written, in the order x, y, z, so axis a of row i is at 3 * i + a.
    std::vector<std::string> written;
    for (int row = 0; row < 3000; ++row) {
        char t[64];
        std::snprintf(t, sizeof t, "%.3f", row * 0.01);
        text += t;
        for (int axis = 0; axis < 3; ++axis) {
            char field[64];
            // z stays between -1.2 and -0.8, which makes the parser take the file for g with the
            // axes already the right way. The numbers then pass without scaling or turning, and
            // only so can they be compared bit for bit.
            const double v =
                axis == 2 ? -1 + value(rng) * 1e-2 : value(rng) * std::pow(10.0, scale(rng));
            // Each axis goes through all 21 forms in 21 rows, and the three fields of a row use
            // different ones. Every fourth row makes x and y a hundred times larger; as 4 and 21
            // share no factor, those larger values meet every form too. They are few enough to
            // leave the median magnitude near 1 g.
            std::snprintf(field, sizeof field, forms[(row + axis * 5) % kForms],
                          row % 4 == 3 && axis < 2 ? v * 1e2 : v);
            text += ",";
            text += field;
            written.emplace_back(field);
        }
        text += "\n";
    }
    auto parsed = parseRecording(text, "numbers.csv");
    ASSERT_TRUE(parsed.recording) << parsed.error;
    const auto& r = parsed.recording->readings;
    // The comparison allows no tolerance: a last bit rounded otherwise than strtod does it is a
    // failure, and the message shows the text that caused it.
    for (std::size_t i = 0; i < r.size(); ++i) {
        ASSERT_EQ(r[i].x, std::strtod(written[3 * i].c_str(), nullptr)) << written[3 * i];
        ASSERT_EQ(r[i].y, std::strtod(written[3 * i + 1].c_str(), nullptr)) << written[3 * i + 1];
        ASSERT_EQ(r[i].z, std::strtod(written[3 * i + 2].c_str(), nullptr)) << written[3 * i + 2];
    }
}

TEST(Recording, LongRecordingsReadTheSameInEveryStretch) {
    // Above a megabyte the rows are read in stretches on several threads; every reading and
    // every message must be what one pass gives, also at the seams between stretches.
    std::vector<std::string> lines = {"t,x,y,z"};
    // The three axes repeat after 7, 11 and 13 rows and the time rises steadily, so a row lost,
    // doubled or out of place changes what is read. z stays near -1, so the values are kept as
    // written.
    for (int i = 0; i < 45000; ++i) {
        char row[96];
        std::snprintf(row, sizeof row, "%.2f,%.4f,%.4f,%.5f", i * 0.01, (i % 7) * 0.001,
                      (i % 11) * -0.002, -1 + (i % 13) * 0.0001);
        lines.emplace_back(row);
    }
    auto join = [&] {
        std::string text;
        for (const auto& l : lines)
            text += l + "\n";
        return text;
    };
    const std::string text = join();
    // Below this size the rows would not be split, and the test would pass without trying the
    // threads.
    ASSERT_GT(text.size(), std::size_t(1) << 20);
    auto parsed = parseRecording(text, "long.csv");
    ASSERT_TRUE(parsed.recording) << parsed.error;
    const auto& r = parsed.recording->readings;
    ASSERT_EQ(r.size(), 45000u);
    for (std::size_t i = 0; i < r.size(); ++i) {
        // strtod stops at the first comma, so given the whole row it reads the time. The index is
        // i + 1 because the header is lines[0].
        ASSERT_EQ(r[i].t, std::strtod(lines[i + 1].c_str(), nullptr)) << i;
        const std::string& row = lines[i + 1];
        ASSERT_EQ(r[i].z, std::strtod(row.c_str() + row.rfind(',') + 1, nullptr)) << i;
    }
    // A row whose time goes back (its digits turned to zeros), on the first data line of each
    // stretch the machine's thread count gives.
    const std::size_t body = text.find('\n') + 1;
    // hardware_concurrency may return 0, which counts as 1 here; the loop then has no seam to try.
    // This sum and the cut below must agree with how the reader divides the text, or the broken
    // rows no longer sit at the seams.
    const std::size_t count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    for (std::size_t k = 1; k < count; ++k) {
        // Takes the k-th even share of the text after the header, then moves on to the start of
        // the next line, so no row is split.
        const std::size_t cut = text.find('\n', body + (text.size() - body) * k / count) + 1;
        // The newlines before the cut, plus one, give the line's number counted from 1 in the
        // whole file, not within its stretch.
        const auto line =
            static_cast<std::size_t>(std::count(text.begin(), text.begin() + cut, '\n')) + 1;
        std::string broken = text;
        // "112.50" becomes "000.00": the length stays the same, so the other cuts don't move, and
        // the time falls behind the last row of the stretch before. Only a check across the seam
        // can notice that.
        for (std::size_t i = cut; broken[i] != ','; ++i) {
            if (broken[i] != '.') broken[i] = '0';
        }
        EXPECT_EQ(parseRecording(broken, "long.csv").error,
                  "long.csv:" + std::to_string(line) + ": malformed row: time goes backwards");
    }
}

TEST(Recording, CorruptedRowsAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string head = "t,x,y,z\n0,0,0,-1\n";
    // With "-1" and "x" around it this field has 50003 bytes: short enough to pass the row limit
    // of 65536, so the refusal is about the number, and long enough that it must be cut in the
    // message.
    const std::string huge(50000, '7');
    for (const Case& c : {
             Case{head + "0.01,0,0,-1e200\n", "r.csv:3: malformed row: beyond any phone's sensor"},
             Case{head + "0.01,0,0,nan\n", "r.csv:3: malformed row: not a number: \"nan\""},
             Case{head + "0.01,inf,0,-1\n", "r.csv:3: malformed row: not a number: \"inf\""},
             Case{head + "1e400,0,0,-1\n", "r.csv:3: malformed row: not a number: \"1e400\""},
             Case{head + "0.01,0,0,-1,5\n",
                  "r.csv:3: malformed row: 5 fields where the format has 4"},
             Case{head + "0.01,+-1,0,-1\n", "r.csv:3: malformed row: not a number: \"+-1\""},
             Case{head + "0.01,0,0,-1" + huge + "x\n",
                  "r.csv:3: malformed row: not a number: "
                  "\"-177777777777777777777777777777777777777\" "
                  "(cut, 50003 bytes)"},
             Case{head + "0.01,0,0," + std::string(70000, '1') + "\n",
                  "r.csv:3: malformed row: longer than 65536 bytes"},
             Case{"t,x,y,z\n\n", "r.csv: no readings"},
             Case{"time,gFx,gFy,gFz\n12:00:00:000,0,0,1\n12:00:00:010,0,0,1e300\n",
                  "r.csv:3: malformed row: beyond any phone's sensor"},
             Case{"time,gFx,gFy,gFz\n99999e300:00:00:000,0,0,1\n",
                  "r.csv:2: malformed row: not a number"},
             // 150 in g is beyond any sensor; the same number in m/s² is 15 g.
             Case{head + "0.01,0,0,-1\n0.02,0,0,-150\n",
                  "r.csv:4: malformed row: beyond any phone's sensor"},
         }) {
        auto parsed = parseRecording(c.text, "r.csv");
        EXPECT_FALSE(parsed.recording) << c.message;
        EXPECT_EQ(parsed.error.substr(0, c.message.size()), c.message);
        // The message has to stay short whatever the row holds, even a field of 50000 digits.
        EXPECT_LT(parsed.error.size(), 200u);
    }
    // The sensor's limit can be applied only once the unit is known. Here the median is 9.8, so
    // the file is in m/s², and the jolt is kept as a reading of about -15.3 g.
    auto metres = parseRecording(
        "t,x,y,z\n0,0,0,-9.8\n0.01,0,0,-9.8\n0.02,0,0,-150\n0.03,0,0,-9.8\n", "m.csv");
    ASSERT_TRUE(metres.recording) << metres.error;
    EXPECT_NEAR(metres.recording->readings[2].z, -150 / cpr::STANDARD_GRAVITY, 1e-12);
}

// A time of day that falls from just before midnight to just after it carries on instead of going
// backwards.
TEST(Recording, ClockTimesCarryOnPastMidnight) {
    auto parsed = parseRecording(
        "time,gFx,gFy,gFz\n23:59:59:990,0,0,1\n00:00:00:000,0,0,1\n00:00:00:010,0,0,1\n",
        "night.csv");
    ASSERT_TRUE(parsed.recording) << parsed.error;
    const auto& r = parsed.recording->readings;
    EXPECT_NEAR(r[1].t - r[0].t, 0.01, 1e-6);
    // The row after the crossing must carry on too: the shift applies to all later rows, not just
    // to the first one past midnight.
    EXPECT_NEAR(r[2].t - r[1].t, 0.01, 1e-6);
    // Only a time of day passes midnight.
    EXPECT_EQ(parseRecording("time,gFx,gFy,gFz\n27:59:59:990,0,0,1\n", "r.csv").error,
              "r.csv:2: malformed row: not a number: \"27:59:59:990\"");
    // Only from one time of day to the next: seconds then a time of day cannot pass midnight.
    EXPECT_EQ(parseRecording("time,gFx,gFy,gFz\n90000,0,0,1\n00:00:00:010,0,0,1\n", "r.csv").error,
              "r.csv:3: malformed row: time goes backwards");
    // A clock that goes back a little is still a fault.
    EXPECT_EQ(
        parseRecording("time,gFx,gFy,gFz\n12:00:00:500,0,0,1\n12:00:00:400,0,0,1\n", "r.csv").error,
        "r.csv:3: malformed row: time goes backwards");
}

// A piece may end anywhere, even inside a number or between the two characters of a line end, so
// the reader has to carry the unfinished part over to the next feed. Pieces of one byte try every
// such place. The phyphox file needs both scaling and turning, so the second pass comes out right
// only if it applies the units found by the first.
TEST(Recording, PiecesOfAnySizeReadAsTheWhole) {
    std::ifstream in(fixture("phyphox.csv"), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    auto whole = parseRecording(text, "p.csv");
    ASSERT_TRUE(whole.recording) << whole.error;
    for (std::size_t piece : {1u, 7u, 4096u}) {
        // The first pass only gathers: its units are asked for after finish(), because the median
        // needs every reading.
        cpr::RecordingReader first("p.csv");
        for (std::size_t at = 0; at < text.size(); at += piece)
            ASSERT_TRUE(first.feed(std::string_view(text).substr(at, piece)));
        ASSERT_TRUE(first.finish()) << first.error();
        std::vector<cpr::RecordedReading> got;
        // The second pass is given the units at the start, so it can hand over finished readings
        // as the rows arrive.
        cpr::RecordingReader second(
            "p.csv", first.units(),
            [&](const cpr::RecordedReading& r, std::size_t) { got.push_back(r); });
        for (std::size_t at = 0; at < text.size(); at += piece)
            ASSERT_TRUE(second.feed(std::string_view(text).substr(at, piece)));
        ASSERT_TRUE(second.finish());
        ASSERT_EQ(got.size(), whole.recording->readings.size()) << piece;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].t, whole.recording->readings[i].t);
            ASSERT_EQ(got[i].z, whole.recording->readings[i].z);
        }
    }
}

// The cases straddle each limit: 0.5 to 2 is taken for g and 5 to 20 for m/s², ends included.
// Values between or above these ranges are refused as unclear, and 0.29 as holding no gravity.
TEST(Recording, UnitsFollowTheMedianMagnitudeAndItsBounds) {
    struct Case {
        double magnitude;     // of every reading
        const char* outcome;  // "g", "m/s2" or the start of the refusal
    };
    for (const Case& c :
         {Case{0.29, "holds acceleration without gravity"}, Case{0.31, "cannot tell the unit"},
          Case{0.49, "cannot tell the unit"}, Case{0.5, "g"}, Case{2.0, "g"},
          Case{2.01, "cannot tell the unit"}, Case{4.99, "cannot tell the unit"}, Case{5.0, "m/s2"},
          Case{20.0, "m/s2"}, Case{20.01, "cannot tell the unit"}}) {
        std::string text = "t,x,y,z\n";
        for (int i = 0; i < 5; ++i) {
            char row[64];
            // With x and y at 0 the magnitude is just z without its sign, and 17 digits bring the
            // same double back, so a case at exactly 0.5 really tests the limit. With the two
            // stray rows added below there are seven readings, and the fourth in order of size is
            // still the case's own value.
            std::snprintf(row, sizeof row, "%d,0,0,%.17g\n", i, -c.magnitude);
            text += row;
        }
        // One reading far off either way does not move the median.
        text += "5,0,0,-0.001\n6,0,0,-90\n";
        auto parsed = parseRecording(text, "u.csv");
        const std::string outcome = c.outcome;
        if (outcome == "g" || outcome == "m/s2") {
            ASSERT_TRUE(parsed.recording) << c.magnitude << ": " << parsed.error;
            EXPECT_EQ(parsed.recording->metresPerSecondSquared, outcome == "m/s2") << c.magnitude;
        } else {
            // The 7 is the length of "u.csv: "; whatever follows the expected words is not
            // compared.
            EXPECT_EQ(parsed.error.substr(0, 7 + outcome.size()), "u.csv: " + outcome)
                << c.magnitude;
        }
    }
    // The message gives the median near enough to see what the file holds.
    auto odd = parseRecording("t,x,y,z\n0,0,0,-3.3\n1,0,0,-3.3\n2,0,0,-3.4\n", "u.csv");
    EXPECT_NE(odd.error.find("median magnitude about 3.3 "), std::string::npos) << odd.error;
}

TEST(Recording, AColumnBeyondTheSixteenthIsRefused) {
    for (int padding : {11, 12}) {
        std::string header = "time,seconds_elapsed,z,y";
        std::string row = "1,0.00,-1,0";
        for (int i = 0; i < padding; ++i) {
            header += ",c" + std::to_string(i);
            row += ",0";
        }
        auto parsed = parseRecording(header + ",x\n" + row + ",0\n", "s.csv");
        if (padding == 11) {
            EXPECT_TRUE(parsed.recording)
                << parsed.error;  // x in the sixteenth column, the last allowed
        } else {
            EXPECT_EQ(parsed.error, "s.csv:1: too many columns");
        }
    }
}

/*
 * Cuts a paragraph at the places where it may break and lays the pieces out in lines of a given
 * width. lineSegments takes the pieces from the installed LineBreakDriver and glues punctuation to
 * its neighbours; wrapParagraph fills lines with them greedily. When that leaves a lone short word
 * in a paragraph in Latin script, balanced searches the layouts with the same number of lines for
 * one with fewer such words. Widths come only from the caller's measuring function, so no font is
 * known here.
 */
#include "platform/media/LineBreaks.hpp"

#include <limits>
#include <optional>
#include <set>

#include "platform/core/Drivers.hpp"
#include "platform/media/LineBreakPieces.hpp"
#include "platform/media/Utf8.hpp"

namespace plat {

namespace linebreaks {

std::vector<std::string> breakPieces(const std::string& paragraph) {
    return driver<LineBreakDriver>().breakPieces(paragraph);
}

void skipCodePoint(const std::string& s, std::size_t& i) {
    nextCodePoint(s, i);
}

// A character joins the piece before it when it is a space, or when it and the last byte so far
// are both ASCII and that byte is no space: "to go胸口" gives "to ", "go", "胸" and "口". A leading
// space has nothing to join and becomes a piece of its own.
std::vector<std::string> characterPieces(const std::string& paragraph) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < paragraph.size();) {
        std::size_t start = i;
        skipCodePoint(paragraph, i);
        std::string ch = paragraph.substr(start, i - start);
        if (!out.empty() && (ch == " " || (static_cast<unsigned char>(ch[0]) < 0x80 &&
                                           static_cast<unsigned char>(out.back().back()) < 0x80 &&
                                           out.back().back() != ' '))) {
            out.back() += ch;  // Latin words stay whole
        } else {
            out.push_back(std::move(ch));
        }
    }
    return out;
}

}  // namespace linebreaks

namespace {

using linebreaks::skipCodePoint;

// The whole piece must be the mark: ")" counts, ") " with a trailing space does not.
bool isClosing(const std::string& piece) {
    static const std::set<std::string> kClosing = {"。", "，", "、", "；", "：", "！", "？", "）",
                                                   "」", "』", "》", "〉", "…",  "％", "．", ")",
                                                   ",",  ".",  ";",  ":",  "!",  "?",  "%"};
    return kClosing.count(piece) > 0;
}

// Compares the last bytes of the piece, since a full-width bracket takes three bytes in UTF-8.
bool endsOpening(const std::string& piece) {
    for (const char* mark : {"（", "「", "『", "《", "〈", "("}) {
        std::string_view m(mark);
        if (piece.size() >= m.size() && piece.compare(piece.size() - m.size(), m.size(), m) == 0)
            return true;
    }
    return false;
}

// The balanced layout of `pieces` in `lineCount` lines (see wrapParagraph), or nothing when
// it has no fewer lone short words than `lone` (the filled layout's count).
std::optional<std::vector<std::string>> balanced(
    const std::vector<std::string>& pieces, std::size_t lineCount, std::size_t lone, double width,
    const std::function<double(const std::string&)>& measure) {
    const std::size_t n = pieces.size();
    constexpr double kNone = std::numeric_limits<double>::infinity();
    // A lone word costs more than any slack of all the lines together.
    const double lonePenalty = width * width * static_cast<double>(lineCount + 1);
    struct Cell {
        double cost = kNone;
        std::size_t from = 0;  // where the cell's last line begins
        std::size_t lone = 0;
    };
    // best[l][j]: pieces [0, j) in l lines.
    std::vector<std::vector<Cell>> best(lineCount + 1, std::vector<Cell>(n + 1));
    best[0][0].cost = 0;
    // Going through i in rising order makes best[..][i] final before it is extended, because
    // layouts ending at i begin their last line earlier.
    for (std::size_t i = 0; i < n; ++i) {
        std::string line;
        for (std::size_t j = i + 1; j <= n; ++j) {
            line += pieces[j - 1];
            const double w = measure(line);
            // A longer line is taken to be no narrower, so the first one too wide ends the search
            // from i.
            if (w > width) break;
            const bool isLone = j - i == 1 && w < kLoneWordShare * width;
            const double slack = width - w;
            // With width 100 and 2 lines the penalty is 30000, above the 20000 that two empty
            // lines would cost. Lines of 95 and a lone 20 cost 25 + 6400 + 30000 = 36425; lines of
            // 75 and 45 cost 625 + 3025 = 3650 and win.
            const double cost = slack * slack + (isLone ? lonePenalty : 0.0);
            for (std::size_t l = 1; l <= lineCount; ++l) {
                const Cell& before = best[l - 1][i];
                if (before.cost == kNone) continue;
                Cell& cell = best[l][j];
                if (before.cost + cost < cell.cost) {
                    cell = {before.cost + cost, i, before.lone + (isLone ? 1 : 0)};
                }
            }
        }
    }
    const Cell& last = best[lineCount][n];
    if (last.cost == kNone || last.lone >= lone) return std::nullopt;
    std::vector<std::string> lines(lineCount);
    std::size_t j = n;
    // A cell keeps only where its last line begins, so the lines are recovered from the last to
    // the first.
    for (std::size_t l = lineCount; l > 0; --l) {
        const std::size_t from = best[l][j].from;
        std::string line;
        for (std::size_t k = from; k < j; ++k)
            line += pieces[k];
        lines[l - 1] = std::move(line);
        j = from;
    }
    return lines;
}

}  // namespace

// One character from U+2E80 on is enough to answer false; marks such as "…" (U+2026) lie below it
// and still count as Latin.
bool latinOnly(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        if (nextCodePoint(text, i) >= 0x2E80) return false;
    }
    return true;
}

std::vector<std::string> lineSegments(const std::string& paragraph) {
    if (paragraph.empty()) return {};
    std::vector<std::string> pieces = linebreaks::breakPieces(paragraph);
    // The punctuation rules once more, for marks the rules leave free (a closing mark after
    // a space, a bracket before a space): a closing mark joins the piece before it, and a piece
    // that ends in an opening bracket joins the next.
    std::vector<std::string> out;
    bool glueNext = false;
    for (std::string& piece : pieces) {
        if (!out.empty() && (glueNext || isClosing(piece))) {
            out.back() += piece;
        } else {
            out.push_back(std::move(piece));
        }
        // Looks at the joined piece in out, since piece itself may have been moved from by now.
        glueNext = endsOpening(out.back());
    }
    return out;
}

std::vector<std::string> wrapParagraph(const std::string& paragraph, double width,
                                       const std::function<double(const std::string&)>& advance,
                                       bool* cut) {
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    };
    // Trailing spaces are left out of the measure, so a word still fits when only the space after
    // it would pass the edge.
    auto fits = [&](const std::string& s) { return advance(trimmed(s)) <= width; };
    std::vector<std::string> lines;
    std::string line;
    const std::vector<std::string> pieces = lineSegments(paragraph);
    bool wasCut = false;
    std::size_t onLine = 0;                  // pieces on the line being filled
    std::vector<std::size_t> piecesPerLine;  // of the lines laid, while nothing is cut
    for (const std::string& piece : pieces) {
        if (fits(line + piece)) {
            line += piece;
            ++onLine;
            continue;
        }
        if (!trimmed(line).empty()) {
            lines.push_back(trimmed(std::move(line)));
            piecesPerLine.push_back(onLine);
            line.clear();
            onLine = 0;
            if (fits(piece)) {
                line = piece;
                onLine = 1;
                continue;
            }
        }
        // Too wide on its own: cut between characters.
        wasCut = true;
        // Only ever set to true here, so the caller has to start it at false.
        if (cut) *cut = true;
        for (std::size_t i = 0; i < piece.size();) {
            std::size_t start = i;
            skipCodePoint(piece, i);
            std::string ch = piece.substr(start, i - start);
            // A line is closed only once it holds something other than spaces, so a width narrower
            // than one character still gives a character a line and no empty lines.
            if (!trimmed(line).empty() && !fits(line + ch)) {
                lines.push_back(trimmed(std::move(line)));
                line.clear();
            }
            line += ch;
        }
    }
    // Also gives an empty paragraph its one empty line.
    lines.push_back(trimmed(std::move(line)));
    // Lines made by cutting have no entry in piecesPerLine; returning here keeps the loop below
    // within its bounds.
    if (wasCut || lines.size() < 2 || !latinOnly(paragraph)) return lines;

    // The last line was laid after the loop and still lacks its count; with it, piecesPerLine[k]
    // belongs to lines[k].
    piecesPerLine.push_back(onLine);
    std::size_t lone = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (piecesPerLine[k] == 1 && advance(lines[k]) < kLoneWordShare * width) ++lone;
    }
    if (lone == 0) return lines;
    auto measure = [&](const std::string& s) { return advance(trimmed(s)); };
    if (auto better = balanced(pieces, lines.size(), lone, width, measure)) {
        for (std::string& shown : *better)
            shown = trimmed(std::move(shown));
        return *better;
    }
    return lines;
}

}  // namespace plat

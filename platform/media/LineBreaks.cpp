#include "platform/media/LineBreaks.hpp"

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

bool isClosing(const std::string& piece) {
    static const std::set<std::string> kClosing = {"。", "，", "、", "；", "：", "！", "？", "）",
                                                   "」", "』", "》", "〉", "…",  "％", "．", ")",
                                                   ",",  ".",  ";",  ":",  "!",  "?",  "%"};
    return kClosing.count(piece) > 0;
}

bool endsOpening(const std::string& piece) {
    for (const char* mark : {"（", "「", "『", "《", "〈", "("}) {
        std::string_view m(mark);
        if (piece.size() >= m.size() && piece.compare(piece.size() - m.size(), m.size(), m) == 0)
            return true;
    }
    return false;
}

}  // namespace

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
    auto fits = [&](const std::string& s) { return advance(trimmed(s)) <= width; };
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : lineSegments(paragraph)) {
        if (fits(line + piece)) {
            line += piece;
            continue;
        }
        if (!trimmed(line).empty()) {
            lines.push_back(trimmed(std::move(line)));
            line.clear();
            if (fits(piece)) {
                line = piece;
                continue;
            }
        }
        // Too wide on its own: cut between characters.
        if (cut) *cut = true;
        for (std::size_t i = 0; i < piece.size();) {
            std::size_t start = i;
            skipCodePoint(piece, i);
            std::string ch = piece.substr(start, i - start);
            if (!trimmed(line).empty() && !fits(line + ch)) {
                lines.push_back(trimmed(std::move(line)));
                line.clear();
            }
            line += ch;
        }
    }
    lines.push_back(trimmed(std::move(line)));
    return lines;
}

}  // namespace plat

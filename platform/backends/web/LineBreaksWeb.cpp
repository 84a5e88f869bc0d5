// Break places in the browser: the page's word segmentation (Intl.Segmenter, Chinese
// dictionary) with the desktop's line-breaking rules on top, so that texts break into the
// same lines as the desktop's ICU build breaks them: after spaces and after hyphens, between
// Chinese words (never inside 胸口 or 厘米), never before closing punctuation, never after an
// opening bracket, never inside a Latin word or a number.
#include <emscripten.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/media/LineBreakPieces.hpp"
#include "platform/media/LineBreaks.hpp"
#include "platform/media/Utf8.hpp"

namespace plat::web {

namespace {

// clang-format off
// The byte offsets (UTF-8) where the paragraph's words end, written as doubles to `out`; the
// count, or -1 when the host cannot segment (then every character stands alone).
EM_JS(int, hostWordEnds, (const char* text, int length, double* out, int room), {
    if (typeof cprHost === 'undefined' || typeof cprHost.wordSegments !== 'function') return -1;
    const segments = cprHost.wordSegments(UTF8ToString(text, length));
    if (!segments) return -1;
    let at = 0;
    let n = 0;
    for (const s of segments) {
        at += lengthBytesUTF8(String(s));
        if (n >= room) return -1;
        HEAPF64[(out >> 3) + n] = at;
        n += 1;
    }
    return at === length ? n : -1;
});
// clang-format on

// The line-breaking classes that the app's texts meet (after the Unicode line-breaking
// classes; a character not named here behaves as a letter).
enum class Kind {
    Letter,      // AL: no break between two letters or digits
    Digit,       // NU
    Space,       // SP: breaks after the run of spaces
    Ideograph,   // ID: a break before and after, where a word ends
    Closing,     // CL, EX, NS, IN: never starts a line
    InfixStop,   // IS (ASCII , . : ;): never starts a line, holds a letter or digit after it
    CloseParen,  // CP (ASCII ) ]): the same
    Opening,     // OP: never ends a line
    OpenParen,   // ASCII ( [ {: also holds to a letter or digit before it
    Postfix,     // PO (% °): never starts a line, holds a letter or digit after it
    Quote,       // QU: no break on either side but after spaces
    OpenQuote,   // “: never ends a line; a break before it after a Chinese word
    CloseQuote,  // ”: never starts a line; a break after it before a Chinese word
    Hyphen,      // HY: a break after it, unless a digit follows
    Solidus,     // SY: the same
    BreakAfter,  // BA: a break after it
    Dash,        // B2 (em dash): a break on either side
    Glue,        // GL (no-break space): no break on either side
    Joining,     // CM, ZWJ, variation selectors: never a break before
    ZeroWidth,   // ZW: a break after it
};

Kind kindOf(char32_t c) {
    if (c < 0x80) {
        if (c == ' ' || c == '\t') return Kind::Space;
        if (c >= '0' && c <= '9') return Kind::Digit;
        switch (c) {
            case '(':
            case '[':
            case '{':
            case '$':
                return Kind::OpenParen;
            case ')':
            case ']':
                return Kind::CloseParen;
            case '}':
            case '!':
            case '?':
                return Kind::Closing;
            case '%':
                return Kind::Postfix;
            case ',':
            case '.':
            case ':':
            case ';':
                return Kind::InfixStop;
            case '"':
            case '\'':
                return Kind::Quote;
            case '-':
                return Kind::Hyphen;
            case '/':
                return Kind::Solidus;
            case '|':
                return Kind::BreakAfter;
            default:
                return Kind::Letter;
        }
    }
    switch (c) {
        case 0x00A0:
        case 0x202F:
        case 0x2060:
        case 0xFEFF:
            return Kind::Glue;
        case 0x200B:
            return Kind::ZeroWidth;
        case 0x200D:
            return Kind::Joining;
        case 0x2010:
        case 0x2013:
        case 0x3000:
            return Kind::BreakAfter;
        case 0x2014:
            return Kind::Dash;
        case 0x201C:
            return Kind::OpenQuote;
        case 0x201D:
            return Kind::CloseQuote;
        case 0x2018:
        case 0x2019:
        case 0x00AB:
        case 0x00BB:
            return Kind::Quote;
        case 0x2026:
        case 0x2025:
            return Kind::Closing;
        case 0x2030:
        case 0x00B0:
        case 0x2103:
        case 0xFF05:
            return Kind::Postfix;
        case 0x3001:
        case 0x3002:
        case 0x3005:
        case 0x301C:
        case 0x303B:
        case 0x30FB:
        case 0x30FC:
        case 0x309D:
        case 0x309E:
        case 0x30FD:
        case 0x30FE:
            return Kind::Closing;
        case 0xFF01:
        case 0xFF09:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF1F:
        case 0xFF3D:
        case 0xFF5D:
        case 0xFF60:
        case 0xFF61:
        case 0xFF64:
        case 0xFE50:
        case 0xFE51:
        case 0xFE52:
        case 0xFE54:
        case 0xFE55:
        case 0xFE56:
        case 0xFE57:
            return Kind::Closing;
        case 0xFF04:
        case 0xFF08:
        case 0xFF3B:
        case 0xFF5B:
        case 0xFF5F:
        case 0xFF62:
        case 0x00A3:
        case 0x00A5:
        case 0x20AC:
            return Kind::Opening;
        case 0xFF63:
            return Kind::Closing;
        default:
            break;
    }
    // The CJK brackets come in pairs, opening first: 〈〉《》「」『』【】〔〕〖〗〘〙〚〛, then
    // 〝〞〟.
    if (c >= 0x3008 && c <= 0x301B && c != 0x3012 && c != 0x3013)
        return c % 2 == 0 ? Kind::Opening : Kind::Closing;
    if (c == 0x301D) return Kind::Opening;
    if (c == 0x301E || c == 0x301F) return Kind::Closing;
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0xFE00 && c <= 0xFE0F) ||
        (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xE0100 && c <= 0xE01EF))
        return Kind::Joining;
    if ((c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3003 && c <= 0x33FF) ||
        (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF) ||
        (c >= 0x20000 && c <= 0x3FFFD))
        return Kind::Ideograph;
    return Kind::Letter;
}

bool isWordy(Kind k) {
    return k == Kind::Letter || k == Kind::Digit;
}

// Whether the rules allow a break between `before` and `after`; `lastSeen` is the last kind
// before the run of spaces that `before` may end.
bool mayBreak(Kind lastSeen, Kind before, Kind after) {
    if (after == Kind::Joining || after == Kind::Space || after == Kind::ZeroWidth) return false;
    if (before == Kind::ZeroWidth) return true;
    if (before == Kind::Glue || after == Kind::Glue) return false;
    if (after == Kind::Closing || after == Kind::InfixStop || after == Kind::CloseParen ||
        after == Kind::Solidus || after == Kind::Postfix || after == Kind::CloseQuote)
        return false;
    if (before == Kind::Space) return lastSeen != Kind::Opening && lastSeen != Kind::OpenParen;
    if (after == Kind::Quote || after == Kind::Hyphen || after == Kind::BreakAfter) return false;
    if (after == Kind::OpenQuote) return before == Kind::Ideograph || before == Kind::Closing;
    switch (before) {
        case Kind::Opening:
        case Kind::OpenParen:
        case Kind::Quote:
        case Kind::OpenQuote:
            return false;
        case Kind::CloseQuote:
            return after == Kind::Ideograph || after == Kind::Opening;
        case Kind::Postfix:
            return !isWordy(after) && after != Kind::OpenParen;
        case Kind::Hyphen:
        case Kind::Solidus:
        case Kind::InfixStop:
            return after != Kind::Digit && !(before == Kind::InfixStop && after == Kind::Letter);
        case Kind::CloseParen:
            return !isWordy(after);
        case Kind::BreakAfter:
            return true;
        case Kind::Dash:
            return after != Kind::Dash;
        default:
            break;
    }
    if (after == Kind::Dash) return true;
    if (before == Kind::Ideograph || after == Kind::Ideograph) return true;
    if (after == Kind::OpenParen) return !isWordy(before);
    if (isWordy(before) && isWordy(after)) return false;
    return true;
}

std::vector<std::string> pieces(const std::string& paragraph) {
    // Where words end, as byte offsets: from the page, or every character on its own.
    std::vector<double> ends(paragraph.size() + 1);
    int count = hostWordEnds(paragraph.data(), static_cast<int>(paragraph.size()), ends.data(),
                             static_cast<int>(ends.size()));
    std::vector<char> wordEnd(paragraph.size() + 1, count < 0 ? 1 : 0);
    for (int k = 0; k < count; ++k) {
        auto at = static_cast<std::size_t>(ends[static_cast<std::size_t>(k)]);
        if (at <= paragraph.size()) wordEnd[at] = 1;
    }
    std::vector<std::string> out;
    std::size_t start = 0;
    Kind before = Kind::Glue;
    Kind lastSeen = Kind::Glue;
    for (std::size_t i = 0; i < paragraph.size();) {
        std::size_t at = i;
        Kind kind = kindOf(nextCodePoint(paragraph, i));
        if (at > 0) {
            if (before != Kind::Space && before != Kind::Joining) lastSeen = before;
            if (wordEnd[at] && mayBreak(lastSeen, before, kind)) {
                out.push_back(paragraph.substr(start, at - start));
                start = at;
            }
        }
        // A joining mark takes the kind of the character it joins.
        if (kind != Kind::Joining || at == 0) before = kind;
    }
    out.push_back(paragraph.substr(start));
    return out;
}

class SegmenterBreaks : public LineBreakDriver {
  public:
    // A screen lays out the same few texts again and again (each build, each font size tried
    // while fitting): each paragraph asks the page once.
    std::vector<std::string> breakPieces(const std::string& paragraph) override {
        constexpr std::size_t kCached = 512;
        auto it = cache_.find(paragraph);
        if (it != cache_.end()) return it->second;
        if (cache_.size() >= kCached) cache_.clear();
        return cache_.emplace(paragraph, pieces(paragraph)).first->second;
    }

  private:
    std::unordered_map<std::string, std::vector<std::string>> cache_;
};

}  // namespace

LineBreakDriver& lineBreaks() {
    static SegmenterBreaks segmenter;
    return segmenter;
}

}  // namespace plat::web

// The break places as the page's tests and the console see them: the pieces of a paragraph
// joined by U+001F (unit separator).
extern "C" EMSCRIPTEN_KEEPALIVE const char* cpr_line_segments(const char* paragraph) {
    static std::string joined;
    joined.clear();
    for (const std::string& piece : plat::lineSegments(paragraph ? paragraph : "")) {
        if (!joined.empty()) joined += '\x1f';
        joined += piece;
    }
    return joined.c_str();
}

// Break places from ICU: its line-break iterator (the Unicode line-breaking rules) intersected
// with its Chinese word segmentation, so that a line never breaks inside a word.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/media/LineBreakPieces.hpp"

namespace plat::desktop {

namespace {

// Opening the iterators loads ICU's rules and dictionaries: done once per thread, then every
// paragraph reuses them.
struct Iterators {
    std::unique_ptr<icu::BreakIterator> line, word;
    Iterators() {
        UErrorCode status = U_ZERO_ERROR;
        line.reset(icu::BreakIterator::createLineInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status)) line.reset();
        status = U_ZERO_ERROR;
        word.reset(icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status)) word.reset();
    }
};

Iterators& iterators() {
    thread_local Iterators its;
    return its;
}

std::vector<std::string> icuPieces(const std::string& paragraph) {
    Iterators& its = iterators();
    if (!its.line || !its.word) return linebreaks::characterPieces(paragraph);
    std::vector<std::string> pieces;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(paragraph);
    its.line->setText(text);
    its.word->setText(text);
    int32_t start = 0;
    for (int32_t at = its.line->next(); at != icu::BreakIterator::DONE; at = its.line->next()) {
        // A line break inside a word (between two characters of 呼喚) is no break.
        if (at < text.length() && !its.word->isBoundary(at)) continue;
        std::string piece;
        text.tempSubStringBetween(start, at).toUTF8String(piece);
        pieces.push_back(std::move(piece));
        start = at;
    }
    return pieces;
}

class IcuBreaks : public LineBreakDriver {
  public:
    std::vector<std::string> breakPieces(const std::string& paragraph) override {
        return icuPieces(paragraph);
    }
};

}  // namespace

LineBreakDriver& lineBreaks() {
    static IcuBreaks icu;
    return icu;
}

}  // namespace plat::desktop

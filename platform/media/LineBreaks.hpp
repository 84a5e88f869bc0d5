// Where a paragraph may break into lines, and greedy wrapping by those places.
//
// Breaks follow the Unicode line-breaking rules (after spaces, never before closing
// punctuation, never after an opening bracket) and, in Chinese, also fall only between words:
// the words come from ICU's dictionary segmentation, so a two-character word such as 胸口 or
// 厘米 is never split across two lines, in Traditional and Simplified script alike.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

inline constexpr double kLoneWordShare = 0.5;

// Whether a text has no Chinese, Japanese or Korean character or mark (all below U+2E80).
bool latinOnly(const std::string& text);

// The pieces of one paragraph (a text without "\n") between its break places, in order; each
// piece keeps the spaces that follow it. Joined, they give the paragraph back.
std::vector<std::string> lineSegments(const std::string& paragraph);

// Lays a paragraph out in lines of at most `width`, as measured by `advance`: as many whole
// pieces on a line as fit, trailing spaces dropped; a piece wider than a line on its own is cut
// between characters, and `cut` (when given) is set.
//
// A paragraph in Latin script that this leaves with a lone short word on a line (one piece,
// narrower than kLoneWordShare of the width: "Shout for help and / call") is laid out again in
// as many lines, balanced: the fewest such lines first, then the least sum of squared slack
// over the lines ("Shout for help / and call"). When no layout has fewer lone words, the
// filled one stands. Chinese lines stay filled, as Chinese typesetting fills them.
std::vector<std::string> wrapParagraph(const std::string& paragraph, double width,
                                       const std::function<double(const std::string&)>& advance,
                                       bool* cut = nullptr);

}  // namespace plat

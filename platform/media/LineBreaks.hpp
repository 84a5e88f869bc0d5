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

// The pieces of one paragraph (a text without "\n") between its break places, in order; each
// piece keeps the spaces that follow it. Joined, they give the paragraph back.
std::vector<std::string> lineSegments(const std::string& paragraph);

// Lays a paragraph out in lines of at most `width`, as measured by `advance`: as many whole
// pieces on a line as fit, trailing spaces dropped; a piece wider than a line on its own is cut
// between characters, and `cut` (when given) is set.
std::vector<std::string> wrapParagraph(const std::string& paragraph, double width,
                                       const std::function<double(const std::string&)>& advance,
                                       bool* cut = nullptr);

}  // namespace plat

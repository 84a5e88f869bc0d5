// The break places of one paragraph before the punctuation rules are applied once more: the
// engine that finds them is the build's own (ICU on the desktop, the browser's segmentation in
// the web build), LineBreaks.cpp lays lines out on top of either.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat::linebreaks {

// The paragraph cut at every place where a line may break; joined, the pieces give it back.
std::vector<std::string> breakPieces(const std::string& paragraph);

// Between every two characters, Latin words kept whole: what is left without an engine.
std::vector<std::string> characterPieces(const std::string& paragraph);

// Steps over one UTF-8 character at `i`; malformed bytes count as themselves.
void skipCodePoint(const std::string& s, std::size_t& i);

}  // namespace plat::linebreaks

// The break places of one paragraph before the punctuation rules are applied once more: the
// engine that finds them is the system's (LineBreakDriver: ICU on the desktop, the browser's
// segmentation in the web build), LineBreaks.cpp lays lines out on top of either.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat {

class LineBreakDriver {
  public:
    static constexpr const char* kDriverName = "LineBreakDriver";
    virtual ~LineBreakDriver() = default;
    // The paragraph cut at every place where a line may break; joined, the pieces give it back.
    virtual std::vector<std::string> breakPieces(const std::string& paragraph) = 0;
};

}  // namespace plat

namespace plat::linebreaks {

// The paragraph cut at every place where a line may break; joined, the pieces give it back.
std::vector<std::string> breakPieces(const std::string& paragraph);

// Between every two characters, Latin words kept whole: what is left without an engine.
std::vector<std::string> characterPieces(const std::string& paragraph);

// Steps over one UTF-8 character at `i`; malformed bytes count as themselves.
void skipCodePoint(const std::string& s, std::size_t& i);

}  // namespace plat::linebreaks

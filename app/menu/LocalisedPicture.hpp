// Pictures that carry words come in one file per language: the English one under the name the
// screens use ("flowchart.jpg"), every other language's with the language after an underscore
// ("flowchart_zh-Hant.jpg"). A language the pictures are not drawn in shows the English one.
#pragma once

#include <string>
#include <string_view>

namespace cpr {

// The languages the worded pictures are drawn in, besides English.
inline constexpr std::string_view kPictureLanguages[] = {"zh-Hant", "zh-Hans"};

// The file name of `name` (e.g. "splashScreenText.png") for the language `locale`.
std::string localisedPicture(std::string_view name, std::string_view locale);

}  // namespace cpr

/*
 * Inserts an underscore and the locale before a file name's extension, for listed locales only.
 */
#include "app/menu/LocalisedPicture.hpp"

#include <algorithm>
#include <iterator>

namespace cpr {

std::string localisedPicture(std::string_view name, std::string_view locale) {
    const bool drawn = std::find(std::begin(kPictureLanguages), std::end(kPictureLanguages),
                                 locale) != std::end(kPictureLanguages);
    // The last dot counts: "a.b.jpg" in zh-Hans gives "a.b_zh-Hans.jpg".
    const std::size_t dot = name.rfind('.');
    if (!drawn || dot == std::string_view::npos) return std::string(name);
    std::string file(name.substr(0, dot));
    file += '_';
    file += locale;
    file += name.substr(dot);
    return file;
}

}  // namespace cpr

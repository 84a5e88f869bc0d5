// The device's language tag from the browser's languages (navigator.languages, joined by
// commas): the first of them, as a phone reports its own. Phones name the script of Chinese
// ("zh-Hant-HK", "zh-Hans-CN"); browsers mostly give only the region ("zh-HK", "zh-CN"), so
// the script is added from the region as the browsers themselves resolve it: Traditional for
// Taiwan, Hong Kong and Macao, Simplified otherwise. Nothing given: "en-US".
#pragma once

#include <string>

namespace plat::web {

std::string deviceLanguageTag(const std::string& browserLanguages);

}  // namespace plat::web

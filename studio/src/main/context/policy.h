// The content security policy sent with the page: scripts only from the page
// (no eval), styles from the page and the inline styles editor components
// inject, fonts, pictures and style sheets from the page, blob: and data:
// pictures, and the font service's and news pictures' hosts besides; no
// objects, frames, base changes or form posts.
#pragma once

#include <string>
#include <string_view>

namespace orvane_studio {

// `font_service` and `news_pictures`: origins separated by blanks
// ("https://fonts.example https://cdn.example"); either may be empty. A word
// that is not a plain http(s) origin is left out.
std::string page_policy(std::string_view font_service, std::string_view news_pictures);

}  // namespace orvane_studio

// The font service's transfers: its two endpoints (settings) and one GET run
// through curl.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "studio/src/library/result.h"

namespace orvane_studio::fonts {

// Where the fonts come from and where they are kept.
struct FontService {
    std::filesystem::path tool = "/usr/bin/curl";
    std::string metadata_base = "https://fonts.google.com";  // + "/metadata/fonts"
    std::string css_base = "https://fonts.googleapis.com";   // + "/css2?..."
    std::filesystem::path cache;                             // the font cache folder
    // The cache lies in the per-user temporary folder (there is no cache
    // folder): that folder is made private, or checked, before each write.
    bool cache_in_temp = false;
};

// The public service's endpoints, each replaced by ORVANE_FONTS_METADATA_URL
// or ORVANE_FONTS_CSS_URL when that is an https address or an http one of a
// loopback host; the cache is cache_dir().
FontService font_service();

// Whether `base` may serve fonts: https, or http to 127.0.0.1, [::1] or
// localhost, and no control character.
bool allowed_base(std::string_view base);

// Whether `text` holds a control character (U+0000 to U+001F, U+007F).
bool holds_control(std::string_view text);

// The scheme of `url` ("https" of "https://h"), empty when it has none.
std::string scheme_of(std::string_view url);

// The origin of `url`: its scheme, "://" and its host with any port
// ("https://h:1" of "https://h:1/css"), empty when it has no scheme.
std::string origin_of(std::string_view url);

// The text of a font file or style sheet that the service refused or does
// not have.
inline constexpr const char* kFontNotDownloaded = "This font could not be downloaded.";

// GETs `url` with curl, following redirections only within `scheme`, asking
// for a compressed transfer, failing on HTTP errors and after 90 s. The body
// on success. Errors: "curl: " + the system's text when the tool cannot be
// started; `refused` when the service answered with an HTTP error (when it is
// given), else "cannot reach Google Fonts (" + curl's error + "): check the
// internet connection" when the transfer fails.
library::Result<std::string> curl(const FontService& service, std::string_view url,
                                  std::string_view scheme, const char* refused = nullptr);

}  // namespace orvane_studio::fonts

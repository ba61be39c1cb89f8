// The content type a page file is answered with, by its extension.
#pragma once

#include <string>
#include <string_view>

namespace orvane_studio {

// "text/html; charset=utf-8" for "/index.html" and so on; unknown extensions
// are "application/octet-stream".
std::string content_type(std::string_view path);

}  // namespace orvane_studio

// SVG and Lottie files can carry images (data: URLs, or files beside them) that librsvg and
// rlottie decode on their own. Their headers are checked first, so that a small file can't make
// a decoder allocate a huge image.
#pragma once

#include <string>
#include <string_view>

namespace tvg::detail {

// False when the referenced image is larger than a picture may be, or when its size can't be
// read from its header (SVG markup, which has no pixels, passes). References that can't be
// followed (a missing file, an absolute path, another scheme) pass: nothing will be decoded.
bool embeddedImageAllowed(std::string_view reference, const std::string& resourceDir);

// Every href attribute of the SVG markup.
bool svgImagesAllowed(std::string_view markup, const std::string& resourceDir);

}  // namespace tvg::detail

// The page embedded in the studio: a table, generated at build time from the
// page folder, of every file with its content type and Brotli-compressed
// bytes. Requests are answered with the decompressed file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "studio/src/main/core/call.h"

namespace orvane_studio {

struct PageFile {
    std::string_view path;          // "/index.html", "/assets/app.js"
    std::string_view content_type;  // "text/html; charset=utf-8"
    std::size_t size;               // decompressed
    std::span<const unsigned char> brotli;
};

// The generated table, sorted by path.
std::span<const PageFile> page_files();

// A page file as answered.
struct PageAnswer {
    std::string content_type;
    Bytes body;
};

// The file a request path names: "/" is "/index.html"; a query or a fragment
// is dropped.
std::string_view page_path(std::string_view request);

// Looks up a request path in `files` ("/" means "/index.html"; a query or a
// fragment is ignored) and decompresses it. None for a path that is not in the
// table or whose bytes do not decompress to the recorded size.
std::optional<PageAnswer> find_page(std::span<const PageFile> files, std::string_view path);

}  // namespace orvane_studio

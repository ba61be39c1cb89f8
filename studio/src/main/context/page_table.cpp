/*
 * Reduces a request to a table path, finds it by binary search and decompresses the file into a
 * buffer of its recorded size.
 */
#include "studio/src/main/context/page_table.h"

#include <brotli/decode.h>

#include <algorithm>

namespace orvane_studio {

std::string_view page_path(std::string_view request) {
    // The cut comes before the comparison with "/", so "/?v=2" also gives "/index.html".
    request = request.substr(0, request.find_first_of("?#"));
    return request == "/" ? "/index.html" : request;
}

std::optional<PageAnswer> find_page(std::span<const PageFile> files, std::string_view request) {
    const std::string_view path = page_path(request);
    const auto it =
        std::lower_bound(files.begin(), files.end(), path,
                         [](const PageFile& f, std::string_view p) { return f.path < p; });
    if (it == files.end() || it->path != path) return std::nullopt;
    PageAnswer answer{std::string(it->content_type), Bytes(it->size)};
    // Goes in as the buffer's capacity and comes back as the bytes written, which exposes a short
    // result.
    std::size_t size = answer.body.size();
    if (BrotliDecoderDecompress(it->brotli.size(), it->brotli.data(), &size, answer.body.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != it->size)
        return std::nullopt;
    return answer;
}

}  // namespace orvane_studio

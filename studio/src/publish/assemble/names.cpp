#include "studio/src/publish/assemble/names.h"

#include <algorithm>

namespace orvane_studio::publish {
namespace {

bool is_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_plain_path(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    bool named = false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "." || part == ".." || part.find('\0') != std::string_view::npos) return false;
        if (!part.empty()) named = true;
        start = end + 1;
    }
    return named;
}

bool is_abi_tag(std::string_view abi) {
    return !abi.empty() && abi.size() <= 64 && abi.find("..") == std::string_view::npos &&
           std::all_of(abi.begin(), abi.end(),
                       [](char c) { return is_alnum(c) || c == '.' || c == '_' || c == '-'; });
}

bool is_job_id(std::string_view id) {
    return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
        return is_alnum(c) || c == '_' || c == '-';
    });
}

bool is_sha256_text(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace orvane_studio::publish

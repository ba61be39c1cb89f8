// The private folder one Mac export builds its package in.
#pragma once

#include <filesystem>
#include <string_view>

#include "studio/src/library/result.h"

namespace orvane_studio::publish {

// "orvane-mac-XXXXXX", made by mkdtemp in the user's own temporary folder
// (mode 0700, a fresh name per export), removed with everything in it when
// the object goes.
class Staging {
public:
    static library::Result<Staging> make();
    Staging(Staging&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    Staging& operator=(Staging&&) = delete;
    Staging(const Staging&) = delete;
    ~Staging();

    const std::filesystem::path& path() const { return path_; }

private:
    explicit Staging(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Creates `target` (a link there is refused), copies `source` into it in
// 1 MiB pieces and gives it `mode`; answers the SHA-256 of what was copied
// and its size, or the system's text.
struct Copied {
    std::string sha256;
    std::uint64_t size = 0;
};
library::Result<Copied> copy_hashing(const std::filesystem::path& source,
                                     const std::filesystem::path& target, unsigned mode);

}  // namespace orvane_studio::publish

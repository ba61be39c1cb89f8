// SHA-256 digests as lower-case hexadecimal text.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio::account {

// A digest fed piece by piece, for bytes that are never held whole.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    // False once the digest library failed.
    bool update(std::string_view bytes);
    // The digest of everything fed; empty when the library failed.
    std::string finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The digest of `bytes`.
std::string sha256_hex(std::string_view bytes);

// The digest of the file's contents, read in 1 MiB pieces through one
// buffer; none when the file cannot be read, with the error number of the
// failed step in `failure` when it is given.
std::optional<std::string> sha256_file(const std::filesystem::path& file, int* failure = nullptr);

}  // namespace orvane_studio::account

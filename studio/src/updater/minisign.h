// minisign public keys and signatures, and the check of a package against
// them. Keys and signatures travel as the base64 of their whole file: the key
// file is an untrusted comment line and the key line; the signature file is an
// untrusted comment line, the signature line, a trusted comment line and the
// global signature line. "ED" signatures sign the BLAKE2b-512 hash of the
// file, which is read once in pieces; legacy "Ed" ones sign the file itself,
// which is mapped whole.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane_studio::updater::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    bool prehashed = true;  // "ED"; false for the legacy "Ed"
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// Parse the base64 of a whole public-key or signature file; throw
// updater::Error when it is not one.
PublicKey parse_public_key(std::string_view base64_file);
Signature parse_signature(std::string_view base64_file);

// Throws updater::Error unless `signature` was made by `key` (same key id,
// valid global signature over the signature and its trusted comment) and
// signs the file at `path`.
void verify_file(const std::filesystem::path& path, const Signature& signature,
                 const PublicKey& key);

}  // namespace orvane_studio::updater::minisign

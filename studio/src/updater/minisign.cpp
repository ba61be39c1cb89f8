/*
 * Reads minisign keys and signatures and checks a package against them with libsodium. Both
 * parsers undo two layers of base64, first around the whole file and then around its key or
 * signature lines, and check each size before copying bytes out. The check then goes from cheap to
 * costly: key id, global signature over the trusted comment, and only then the package itself,
 * hashed or mapped as the signature's kind asks. Failures are thrown as Error, so a plain return
 * from the check means that it passed.
 */
#include "studio/src/updater/minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

#include "studio/src/folders/system_error.h"
#include "studio/src/remote/fd.h"
#include "studio/src/updater/error.h"

namespace orvane_studio::updater::minisign {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Standard base64 to bytes, surrounding blanks and line ends ignored.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
    while (!text.empty() && std::strchr(" \t\r\n", text.front())) text.remove_prefix(1);
    while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
    // Four characters give at most three bytes; the extra 3 cover what the division rounds off and
    // keep the buffer non-empty. 152 characters get 117 bytes of room.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // When given `end`, libsodium stops at the first foreign character without failing, so the
    // comparison with the text's end is what refuses trailing junk.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// The lines of a small text file, without their line ends ("\n" or "\r\n").
std::vector<std::string> lines_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t byte : bytes) {
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            // A moved-from string has no specified content, so it is emptied before the next line
            // is gathered.
            line.clear();
        } else {
            line.push_back(static_cast<char>(byte));
        }
    }
    // A last line without a line end still counts, while a final line end adds no empty line:
    // "a\nb" and "a\nb\n" both give two. The parsers' line counts rely on this.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// The length comes from the target array alone, so the caller must have made sure that N bytes can
// be read at `from`.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& to, const std::uint8_t* from) {
    std::memcpy(to.data(), from, N);
}

void ensure_sodium() {
    // sodium_init gives 1 when the library is already running, so only a negative result is a
    // failure and each entry point may call this again.
    if (sodium_init() < 0) throw Error("update signature: the signature library cannot start");
}

[[noreturn]] void read_failed(int number) {
    throw Error("update signature: cannot read the package: " + system_error_text(number));
}

// The BLAKE2b-512 hash of the file, read once in pieces.
std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash_file(int fd) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<std::uint8_t> piece(1 << 16);
    while (true) {
        // Reads on from the descriptor's current offset, so it must be freshly opened for the hash
        // to cover the whole file. A read interrupted by a signal is repeated.
        const ssize_t n = read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_failed(errno);
        if (n == 0) break;
        crypto_generichash_update(&state, piece.data(), static_cast<std::size_t>(n));
    }
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

// Whether the legacy signature signs the whole file, mapped into memory.
bool legacy_verifies(int fd, const Signature& signature, const PublicKey& key) {
    struct stat info {};
    if (fstat(fd, &info) != 0) read_failed(errno);
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file is checked as an empty message without
    // mapping it.
    if (size == 0)
        return crypto_sign_verify_detached(signature.signature.data(), nullptr, 0,
                                           key.key.data()) == 0;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) read_failed(errno);
    const bool valid = crypto_sign_verify_detached(signature.signature.data(),
                                                   static_cast<const unsigned char*>(mapped), size,
                                                   key.key.data()) == 0;
    munmap(mapped, size);
    return valid;
}

}  // namespace

PublicKey parse_public_key(std::string_view base64_file) {
    ensure_sodium();
    const std::string fault = "update signature: the public key is not a minisign public key";
    const auto file = from_base64(base64_file);
    if (!file) throw Error(fault);
    const auto lines = lines_of(*file);
    if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) throw Error(fault);
    const auto key = from_base64(lines[1]);
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key, hence the
    // offsets 2 and 10 below. The size is tested before the bytes are indexed.
    if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') throw Error(fault);
    PublicKey parsed;
    copy_into(parsed.key_id, key->data() + 2);
    copy_into(parsed.key, key->data() + 10);
    return parsed;
}

Signature parse_signature(std::string_view base64_file) {
    ensure_sodium();
    const std::string fault = "update signature: the signature is not a minisign signature";
    const auto file = from_base64(base64_file);
    if (!file) throw Error(fault);
    const auto lines = lines_of(*file);
    if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
        !lines[2].starts_with(trusted_prefix))
        throw Error(fault);
    const auto line = from_base64(lines[1]);
    const auto global = from_base64(lines[3]);
    // The signature line holds 2 + 8 + 64 = 74 bytes; the global signature is a bare 64 with no
    // algorithm or key id before it.
    if (!line || line->size() != 74 || !global || global->size() != 64) throw Error(fault);
    Signature parsed;
    if ((*line)[0] != 'E' || ((*line)[1] != 'D' && (*line)[1] != 'd')) throw Error(fault);
    parsed.prehashed = (*line)[1] == 'D';
    copy_into(parsed.key_id, line->data() + 2);
    copy_into(parsed.signature, line->data() + 10);
    // Kept without its prefix and line end, because the global signature covers just the text
    // after the prefix.
    parsed.trusted_comment = lines[2].substr(trusted_prefix.size());
    copy_into(parsed.global_signature, global->data());
    return parsed;
}

void verify_file(const std::filesystem::path& path, const Signature& signature,
                 const PublicKey& key) {
    ensure_sodium();
    if (signature.key_id != key.key_id)
        throw Error("update signature: the package was signed with another key");

    // The signed message is the 64 signature bytes followed by the comment's text, in that order:
    // the comment "legacy" makes a message of 70 bytes.
    std::vector<std::uint8_t> signed_comment(signature.signature.begin(),
                                             signature.signature.end());
    signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(),
                                    signed_comment.size(), key.key.data()) != 0)
        throw Error("update signature: the trusted comment does not match the signature");

    const remote::Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) read_failed(errno);
    bool valid;
    if (signature.prehashed) {
        const auto hash = hash_file(fd.get());
        // For a prehashed signature the signed message is the 64-byte hash, not the package's own
        // bytes.
        valid = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                            key.key.data()) == 0;
    } else {
        valid = legacy_verifies(fd.get(), signature, key);
    }
    if (!valid) throw Error("update signature: the package does not match its signature");
}

}  // namespace orvane_studio::updater::minisign

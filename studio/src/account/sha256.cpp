/*
 * Hashes bytes through OpenSSL's digest interface, at once, piece by piece or from a file read in
 * a loop. A null digest context stands for failure: a failed start or update drops it, later
 * updates then give false, and the finished text is empty. The one-shot and file functions both
 * feed the incremental class, so they share that rule.
 */
#include "studio/src/account/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "studio/src/remote/fd.h"

namespace orvane_studio::account {
namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Digest start() {
    Digest context(EVP_MD_CTX_new());
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) context.reset();
    return context;
}

std::optional<std::string> hex_of(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context, digest, &size) != 1) return std::nullopt;
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High four bits first: the byte 0xba gives "b", then "a", so 32 digest bytes become 64
        // characters.
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 15]);
    }
    return hex;
}

}  // namespace

struct Sha256::Context {
    Digest digest = start();
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

bool Sha256::update(std::string_view bytes) {
    Digest& digest = context_->digest;
    if (digest && EVP_DigestUpdate(digest.get(), bytes.data(), bytes.size()) != 1) digest.reset();
    return digest != nullptr;
}

std::string Sha256::finish() {
    Digest& digest = context_->digest;
    if (!digest) return {};
    std::string hex = hex_of(digest.get()).value_or(std::string{});
    // OpenSSL takes no more bytes after the final step, so the context goes: a second finish gives
    // an empty text and a later update gives false.
    digest.reset();
    return hex;
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finish();
}

std::optional<std::string> sha256_file(const std::filesystem::path& file, int* failure) {
    const auto failed = [&](int number) -> std::optional<std::string> {
        if (failure) *failure = number;
        return std::nullopt;
    };
    remote::Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return failed(errno);
    Sha256 digest;
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            // A signal arriving before any byte was read is no failure; the read is tried again.
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (!digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            return failed(EIO);
    }
    std::string hex = digest.finish();
    // Even an empty file has a 64-character digest, so an empty text can only mean that the
    // library failed.
    if (hex.empty()) return failed(EIO);
    return hex;
}

}  // namespace orvane_studio::account

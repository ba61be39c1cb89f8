/*
 * Takes a signed text apart and gives back its payload once the signature holds. Both halves and
 * the key are decoded, their sizes checked, and the signature verified over the decoded payload
 * bytes, not over their base64 text. Each failure ends in the same empty result.
 */
#include "studio/src/account/signed_payload.h"

#include <sodium.h>

#include <vector>

#include "studio/src/text/white_space.h"

namespace orvane_studio::account {
namespace {

// The bytes of `text` in the given base64 variant, judged by the decoder's
// return code alone: the whole text must be consumed, nothing ignored.
std::optional<std::string> decode(std::string_view text, std::size_t max_size, int variant) {
    // The spare byte lets a value one byte too long decode and then fail the caller's size check:
    // 65 signature bytes give size 65, not 64.
    std::vector<unsigned char> bytes(max_size + 1);
    std::size_t size = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size,
                          nullptr, variant) != 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes.data()), size);
}

}  // namespace

std::string_view service_public_key() { return ORVANE_SERVICE_PUBLIC_KEY; }

std::optional<std::string> signed_payload(std::string_view text, std::string_view public_key) {
    if (sodium_init() < 0) return std::nullopt;
    text = text::trim_white_space(text);
    // The base64 alphabet has no dot, so a second one falls into the signature half and fails to
    // decode there.
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view payload_text = text.substr(0, dot);
    const std::string_view signature_text = text.substr(dot + 1);
    // An upper bound: 18 symbols hold 13 bytes, and 18 * 3 / 4 + 3 gives 16.
    const auto payload = decode(payload_text, payload_text.size() * 3 / 4 + 3,
                                sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    const auto signature =
        decode(signature_text, crypto_sign_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    const auto key = decode(public_key, crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL);
    // The verifier reads a fixed 64 and 32 bytes through bare pointers, so these sizes must hold
    // before the call.
    if (!payload || !signature || !key || signature->size() != crypto_sign_BYTES ||
        key->size() != crypto_sign_PUBLICKEYBYTES)
        return std::nullopt;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                    reinterpret_cast<const unsigned char*>(payload->data()),
                                    payload->size(),
                                    reinterpret_cast<const unsigned char*>(key->data())) != 0)
        return std::nullopt;
    return payload;
}

}  // namespace orvane_studio::account

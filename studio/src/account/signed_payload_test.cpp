/*
 * Signs payloads with a key pair made for each test and checks which texts the verifier accepts.
 * The helpers build a correct text, and the tests then spoil one thing at a time, so that a
 * refusal can be traced to that one fault.
 */
#include "studio/src/account/signed_payload.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "studio/src/account/testing/base64.h"

namespace orvane_studio::account {
namespace {

using testing::base64;

constexpr int url_safe = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

class SignedPayloadTest : public ::testing::Test {
protected:
    // libsodium must be ready before the key pair is made; a fatal assertion here keeps the test
    // body from running without keys.
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(public_key_, secret_key_);
        key_ = base64(std::string(reinterpret_cast<char*>(public_key_), 32),
                      sodium_base64_VARIANT_ORIGINAL);
    }

    std::string signature(const std::string& payload) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(payload.data()),
                             payload.size(), secret_key_);
        return std::string(reinterpret_cast<char*>(sig), sizeof sig);
    }

    // Signs the raw payload bytes, then encodes payload and signature separately, which is the
    // order the verifier undoes.
    std::string signed_text(const std::string& payload) const {
        return base64(payload, url_safe) + "." + base64(signature(payload), url_safe);
    }

    unsigned char public_key_[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
    std::string key_;
};

TEST_F(SignedPayloadTest, GoodSignatureGivesThePayloadBytes) {
    // The last byte, 0xff, is not valid UTF-8: the payload must come back byte for byte, while the
    // white space added around the text is dropped.
    const std::string payload = "{\"packs\":[]}\xff";
    EXPECT_EQ(signed_payload(" " + signed_text(payload) + "\n", key_), payload);
}

TEST_F(SignedPayloadTest, EveryFaultGivesNone) {
    const std::string payload = "{\"packs\":[1]}";  // 13 bytes: its base64 ends in a partial group
    const std::string good = signed_text(payload);
    std::string changed = payload;
    // Flips the lowest bit of the "p", making it a "q": the payload still decodes, so only the
    // signature check can refuse it.
    changed[2] ^= 1;
    unsigned char other_public[32], other_secret[64];
    crypto_sign_keypair(other_public, other_secret);
    const std::string other_key = base64(std::string(reinterpret_cast<char*>(other_public), 32),
                                         sodium_base64_VARIANT_ORIGINAL);
    const std::string sig = signature(payload);
    // The 63-byte and 65-byte signatures are well-formed base64, so they reach the size check; the
    // padded payload and the second dot already fail in the decoder.
    const std::pair<const char*, std::string> cases[] = {
        {"padding", base64(payload, sodium_base64_VARIANT_URLSAFE) + "." + base64(sig, url_safe)},
        {"second_dot_in_signature", good + ".AA"},
        {"signature_63_bytes",
         base64(payload, url_safe) + "." + base64(sig.substr(0, 63), url_safe)},
        {"signature_65_bytes", base64(payload, url_safe) + "." + base64(sig + "x", url_safe)},
        {"one_payload_byte_changed", base64(changed, url_safe) + "." + base64(sig, url_safe)},
        {"no_dot", base64(payload, url_safe)},
        {"empty", ""},
    };
    for (const auto& [reason, text] : cases) {
        SCOPED_TRACE(reason);
        EXPECT_FALSE(signed_payload(text, key_));
    }
    EXPECT_FALSE(signed_payload(good, other_key)) << "another key";
    EXPECT_FALSE(signed_payload(good)) << "the built-in key";
}

TEST_F(SignedPayloadTest, TheStandardAlphabetIsRefused) {
    // These 24 bits are four groups of 111110, symbol 62, which is "-" in the URL-safe alphabet
    // and "+" in the standard one.
    const std::string payload = "\xfb\xef\xbe";
    ASSERT_EQ(base64(payload, url_safe), "----");
    EXPECT_TRUE(signed_payload("----." + base64(signature(payload), url_safe), key_));
    EXPECT_FALSE(signed_payload("++++." + base64(signature(payload), url_safe), key_));
}

TEST_F(SignedPayloadTest, NonZeroTrailingBitsAreRefused) {
    const std::string payload = "ab";  // three symbols, two spare bits
    std::string text = base64(payload, url_safe);
    ASSERT_EQ(text, "YWI");
    text.back() = 'J';  // same bytes, trailing bits set
    // A decoder that ignored the spare bits would find the same payload and a matching signature
    // here, so the refusal has to come from strict decoding.
    EXPECT_FALSE(signed_payload(text + "." + base64(signature(payload), url_safe), key_));
}

}  // namespace
}  // namespace orvane_studio::account

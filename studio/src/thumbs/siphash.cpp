/*
 * Hashes a byte string to 64 bits and writes such a value as hexadecimal text. The input passes
 * through one running state as 8-byte words, then a closing word, and three final rounds mix the
 * state before its four words are folded into one.
 */
#include "studio/src/thumbs/siphash.h"

#include <bit>

namespace orvane_studio::thumbs {
namespace {

struct State {
    std::uint64_t v0 = 0x736f6d6570736575ULL;
    std::uint64_t v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL;
    std::uint64_t v3 = 0x7465646279746573ULL;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

// Up to eight bytes read as a little-endian word.
std::uint64_t word(std::string_view bytes) {
    std::uint64_t m = 0;
    // Going through unsigned char keeps bytes from 0x80 up from sign-extending over the higher
    // ones.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        m |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return m;
}

}  // namespace

std::uint64_t siphash13(std::string_view bytes) {
    State s;  // the keys are zero, so the initial words are the constants alone
    const std::size_t whole = bytes.size() - bytes.size() % 8;
    for (std::size_t i = 0; i < whole; i += 8) s.absorb(word(bytes.substr(i, 8)));
    // Absorbed even when no bytes are left over. At most seven remain, so the top byte is free for
    // the length modulo 256.
    s.absorb(word(bytes.substr(whole)) | (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56));
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string hex16(std::uint64_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the right, lowest four bits first.
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
    return text;
}

}  // namespace orvane_studio::thumbs

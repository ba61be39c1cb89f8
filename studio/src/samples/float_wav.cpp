/*
 * Builds a complete WAV file in one string. The put helpers append little-endian fields, first the
 * 44-byte header and then the interleaved samples, so the order of the calls is the file layout.
 */
#include "studio/src/samples/float_wav.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvane_studio::samples {
namespace {

void put_u16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void put_f32(std::string& out, float v) {
    std::uint32_t bits = 0;
    // Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, written as
    // 00 00 80 3F.
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(out, bits);
}

}  // namespace

std::string float_wav(const std::vector<float>& left, const std::vector<float>& right) {
    constexpr std::uint32_t kRate = 48000;
    constexpr std::uint16_t kChannels = 2;
    constexpr std::uint16_t kBytesPerFrame = kChannels * 4;
    const size_t frames = std::min(left.size(), right.size());
    // The decoder keeps a file to about ten minutes, so the sizes fit 32 bits.
    const auto data_size = static_cast<std::uint32_t>(frames * kBytesPerFrame);
    std::string out;
    out.reserve(44 + data_size);
    out += "RIFF";
    // The RIFF size leaves out the tag and the size field itself: 44 - 8 = 36 header bytes, plus
    // the samples.
    put_u32(out, 36 + data_size);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 3);  // IEEE float samples
    put_u16(out, kChannels);
    put_u32(out, kRate);
    put_u32(out, kRate * kBytesPerFrame);
    put_u16(out, kBytesPerFrame);
    put_u16(out, 32);
    out += "data";
    put_u32(out, data_size);
    for (size_t i = 0; i < frames; ++i) {
        put_f32(out, left[i]);
        put_f32(out, right[i]);
    }
    return out;
}

}  // namespace orvane_studio::samples

/*
 * Writes the chunks in file order: RIFF header, format, optional sampler loop, samples. Chunk
 * sizes are worked out before the bytes they describe, so adding or removing a field means
 * changing the matching size as well.
 */
#include "engine/testing/wav_bytes.h"

#include <bit>

namespace orvane::testing {
namespace {

// Copies exactly four characters without the terminator, which is why "fmt " carries a trailing
// space.
void text(std::vector<std::uint8_t>& out, const char* fourChars) {
    out.insert(out.end(), fourChars, fourChars + 4);
}

// Low byte first: 0x1234 in 2 bytes appends 0x34, then 0x12.
void le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> floatWav(const std::vector<float>& left, const std::vector<float>& right,
                                   std::uint32_t rate, std::optional<WavLoop> loop) {
    const std::uint32_t channels = right.empty() ? 1 : 2;
    const auto frames = static_cast<std::uint32_t>(left.size());
    const std::uint32_t dataBytes = frames * channels * 4;
    // An 8-byte chunk header, then nine 4-byte fields (36) and one loop record of six (24).
    const std::uint32_t smplBytes = loop ? 8 + 60 : 0;

    std::vector<std::uint8_t> b;
    b.reserve(44 + smplBytes + dataBytes);
    text(b, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 10 mono frames without a loop give 4 + 24 +
    // 48 = 76 in a file of 84 bytes.
    le(b, 4 + (8 + 16) + smplBytes + (8 + dataBytes), 4);
    text(b, "WAVE");
    text(b, "fmt ");
    le(b, 16, 4);
    le(b, 3, 2);  // IEEE float
    le(b, channels, 2);
    le(b, rate, 4);
    // Bytes per second, then bytes per frame: stereo at 48000 Hz gives 384000 and 8.
    le(b, rate * channels * 4, 4);
    le(b, channels * 4, 2);
    le(b, 32, 2);
    if (loop) {
        text(b, "smpl");
        le(b, 60, 4);
        for (int i = 0; i < 7; ++i) le(b, 0, 4);  // manufacturer ... SMPTE offset
        le(b, 1, 4);                              // one loop
        le(b, 0, 4);                              // no sampler data
        le(b, 0, 4);                              // cue id
        le(b, 0, 4);                              // forward loop
        le(b, loop->first, 4);
        le(b, loop->last, 4);
        le(b, 0, 4);  // fraction
        le(b, 0, 4);  // endless
    }
    text(b, "data");
    le(b, dataBytes, 4);
    // Stereo samples are interleaved left, right. bit_cast passes on the float's bit pattern, not
    // its rounded value.
    for (std::uint32_t n = 0; n < frames; ++n) {
        le(b, std::bit_cast<std::uint32_t>(left[n]), 4);
        if (channels == 2) le(b, std::bit_cast<std::uint32_t>(right[n]), 4);
    }
    return b;
}

}  // namespace orvane::testing

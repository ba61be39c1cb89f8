/*
 * Renders every loop at a rate, hashes its samples and formats one text line for each. Because the
 * hash covers the bits of the floats, even a last-digit rounding change or a switch from 0.0 to
 * -0.0 gives another line.
 */
#include "studio/src/loops/loop_checksum.h"

#include <bit>
#include <cinttypes>
#include <cstdio>

#include "studio/src/loops/loops.h"

namespace orvane_studio::loops {
namespace {

std::string line(float rate, const std::string& id, const std::vector<float>& left,
                 const std::vector<float>& right) {
    char text[128];
    std::snprintf(text, sizeof text, "%.0f %s %zu %016" PRIx64, static_cast<double>(rate),
                  id.c_str(), left.size(), checksum(left, right));
    return text;
}

}  // namespace

std::uint64_t checksum(const std::vector<float>& left, const std::vector<float>& right) {
    // The standard FNV-1a start value; the factor below is its 64-bit prime.
    std::uint64_t hash = 0xcbf29ce484222325u;
    // Nothing marks where left ends and right begins.
    for (const auto* channel : {&left, &right})
        for (const float s : *channel) {
            std::uint32_t bits = std::bit_cast<std::uint32_t>(s);
            for (int b = 0; b < 4; ++b, bits >>= 8) {
                hash ^= bits & 0xffu;
                hash *= 0x100000001b3u;
            }
        }
    return hash;
}

std::vector<std::string> checksum_lines(float rate) {
    std::vector<std::string> out;
    for (const Loop& loop : make_all(rate))
        out.push_back(line(rate, loop.id, loop.left, loop.right));
    // The kick is not part of make_all, so its line is added separately and comes last.
    const Stereo kick = kick_loop(rate);
    out.push_back(line(rate, "kick", kick.left, kick.right));
    return out;
}

}  // namespace orvane_studio::loops

/*
 * Builds each stem, scales it to its own peak and moves the samples into a named loop. The mix is
 * computed from the scaled stems, so it must come after them, although it is first in the list.
 */
#include "studio/src/loops/loops.h"

#include <utility>

#include "studio/src/loops/stems.h"

namespace orvane_studio::loops {
namespace {

Loop finished(std::string id, Buf buf, float target) {
    normalise(buf.left, buf.right, target);
    return Loop{std::move(id), std::move(buf.left), std::move(buf.right)};
}

// The length comes from drums, so the other three must be at least as long.
std::vector<float> mixed(const std::vector<float>& drums, const std::vector<float>& bass,
                         const std::vector<float>& keys, const std::vector<float>& guitar) {
    std::vector<float> out(drums.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = (0.6f * drums[i] + 0.55f * bass[i] + 0.35f * keys[i] + 0.35f * guitar[i]) * 0.9f;
    return out;
}

}  // namespace

std::vector<Loop> make_all(float rate) {
    std::vector<Loop> out;
    out.reserve(5);
    // Holds the first place until the stems at 1 to 4 exist; the mix is filled in below.
    out.push_back(Loop{"mix", {}, {}});
    out.push_back(finished("drums", drums_stem(rate), kDrumsPeak));
    out.push_back(finished("bass", bass_stem(rate), kBassPeak));
    out.push_back(finished("keys", keys_stem(rate), kKeysPeak));
    out.push_back(finished("guitar", guitar_stem(rate), kGuitarPeak));
    out[0].left = mixed(out[1].left, out[2].left, out[3].left, out[4].left);
    out[0].right = mixed(out[1].right, out[2].right, out[3].right, out[4].right);
    return out;
}

Stereo kick_loop(float rate) {
    Buf buf = kick_stem(rate);
    normalise(buf.left, buf.right, kKickPeak);
    return Stereo{std::move(buf.left), std::move(buf.right)};
}

}  // namespace orvane_studio::loops

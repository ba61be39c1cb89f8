// The built-in preview loops that effect projects are heard through: five stereo loops
// of two bars at 104 beats per minute ("mix", "drums", "bass", "keys", "guitar") and the
// "kick" loop that feeds sidechain inputs. Synthesised once, when audio starts, at the
// output rate; the same rate always gives the same samples.
#pragma once

#include <string>
#include <vector>

namespace orvane_studio::loops {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

struct Loop {
    std::string id;
    std::vector<float> left;
    std::vector<float> right;
};

// Peaks after normalisation, and the weights of the mix.
inline constexpr float kDrumsPeak = 0.7f;
inline constexpr float kBassPeak = 0.7f;
inline constexpr float kKeysPeak = 0.6f;
inline constexpr float kGuitarPeak = 0.6f;
inline constexpr float kKickPeak = 0.8f;

// The five loops in the order "mix", "drums", "bass", "keys", "guitar". Each stem is
// normalised to its peak; "mix" is (0.6 drums + 0.55 bass + 0.35 keys + 0.35 guitar)
// x 0.9 of the normalised stems and is not normalised again.
std::vector<Loop> make_all(float rate);

// The "kick" loop: one kick per beat, normalised to 0.8.
Stereo kick_loop(float rate);

}  // namespace orvane_studio::loops

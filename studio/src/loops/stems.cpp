/*
 * Builds each part by adding rendered sounds to a fresh Buf at the positions of their steps, four
 * steps to a beat. The functions share no state: a noise generator is local and seeded anew, so a
 * second call at the same rate renders the same sounds. Within a call its state runs on from hit
 * to hit, which makes the order of the hits part of the sound.
 */
#include "studio/src/loops/stems.h"

#include <array>
#include <vector>

#include "studio/src/loops/sounds.h"

namespace orvane_studio::loops {
namespace {

std::vector<float> scaled(std::vector<float> samples, float factor) {
    for (float& s : samples) s *= factor;
    return samples;
}

}  // namespace

Buf drums_stem(float rate) {
    Buf buf(rate);
    // The snares draw first and the hats go on from there, so adding a snare or swapping the two
    // loops changes the noise of every hat.
    LoopNoise noise(kDrumSeed);
    const std::vector<float> kick = kick_samples(rate);
    for (const unsigned step : {0u, 6u, 8u, 16u, 22u, 24u, 27u})
        buf.add(step_position(step, rate), kick, 0.0f);
    for (const unsigned step : {4u, 12u, 20u, 28u})
        buf.add(step_position(step, rate), snare_samples(rate, noise), 0.1f);
    for (unsigned step = 0; step < kSteps; ++step) {
        // When the sound ends at 0.12 s, an open hat is still at e^-1.44, about 24 % of its
        // starting level, and a closed one at e^-5.4, under 0.5 %.
        const bool open = step == 14 || step == 30;
        std::vector<float> hat = noise_hit_samples(rate, open ? 12.0f : 45.0f, noise);
        if (step % 2 == 1) hat = scaled(std::move(hat), 0.55f);
        buf.add(step_position(step, rate), hat, -0.35f);
    }
    return buf;
}

Buf bass_stem(float rate) {
    struct BassNote {
        unsigned step;
        int key;
    };
    // Each group of eight steps plays its root twice and then the octave above: 33, 33, 45, where
    // key 33 is 55 Hz.
    constexpr std::array<BassNote, 12> kNotes{{{0, 33},
                                               {3, 33},
                                               {6, 45},
                                               {8, 29},
                                               {11, 29},
                                               {14, 41},
                                               {16, 36},
                                               {19, 36},
                                               {22, 48},
                                               {24, 31},
                                               {27, 31},
                                               {30, 43}}};
    constexpr VoiceShape kShape{0.3173077f, 140.0f, 8.0f, 0.004f};  // 0.55 beat
    Buf buf(rate);
    for (const BassNote& note : kNotes)
        buf.add(step_position(note.step, rate), synth_voice_samples(rate, note.key, kShape), 0.0f);
    return buf;
}

Buf keys_stem(float rate) {
    constexpr int kChords[4][4] = {
        {57, 60, 64, 69}, {53, 57, 60, 65}, {48, 52, 55, 60}, {55, 59, 62, 67}};
    constexpr VoiceShape kShape{0.23076923f, 900.0f, 3.0f, 0.006f};  // 0.4 beat
    Buf buf(rate);
    for (unsigned c = 0; c < 4; ++c)
        for (const unsigned strike : {0u, 3u, 6u}) {
            const std::size_t start = step_position(8 * c + strike, rate);
            // The offsets come to -0.525, -0.175, 0.175 and 0.525, lowest key leftmost.
            for (int i = 0; i < 4; ++i)
                buf.add(start, synth_voice_samples(rate, kChords[c][i], kShape),
                        (static_cast<float>(i) - 1.5f) * 0.35f);
        }
    return buf;
}

Buf guitar_stem(float rate) {
    constexpr int kKeys[kSteps] = {57, 64, 69, 72, 76, 72, 69, 64, 53, 60, 65, 69, 72, 69, 65, 60,
                                   48, 55, 60, 64, 67, 64, 60, 55, 55, 62, 67, 71, 74, 71, 67, 62};
    Buf buf(rate);
    // A pluck draws one value per sample of its period, so changing one key changes the noise of
    // the plucks after it.
    LoopNoise noise(kGuitarSeed);
    for (unsigned step = 0; step < kSteps; ++step)
        buf.add(step_position(step, rate), scaled(pluck_samples(rate, kKeys[step], noise), 0.6f),
                step % 2 == 0 ? -0.3f : 0.3f);
    return buf;
}

Buf kick_stem(float rate) {
    Buf buf(rate);
    const std::vector<float> kick = kick_samples(rate);
    for (unsigned step = 0; step < kSteps; step += 4)
        buf.add(step_position(step, rate), kick, 0.0f);
    return buf;
}

}  // namespace orvane_studio::loops

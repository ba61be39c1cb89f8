/*
 * Registers the oscillator section's settings and keeps where each one landed: an add call returns
 * an index, which later picks the setting's value out of the flat array of plain values. The order
 * of the calls is thus the order of the settings, and a choice's place in its list is the number
 * that the per-block decoding works with, so neither can change alone. addParams must run before
 * anything is decoded, because the indices start at -1; prepare builds the shared tables ahead of
 * rendering.
 */
#include "engine/modules/synth/oscillators.h"

#include <string>

#include "engine/modules/synth/wavetable.h"

namespace orvane::modules::synth {

// Marks every route as having no setting; addParams fills in each pair but the diagonal, which
// stays -1 because an oscillator has no route to itself.
Oscillators::Oscillators() {
    for (auto& row : fm) row.fill(-1);
}

void Oscillators::addParams(Params& params) {
    layout = params.add(choiceParam("layout.oscillators", {"1", "2", "3", "4", "5", "6"}, 1));

    // Choice 0 is the ratio 0.5 and choice r is the ratio r, up to 16, which lets the decoding
    // turn a choice into its ratio without reading the text.
    std::vector<std::string> ratios = {"0.5"};
    for (int r = 1; r <= 16; ++r) ratios.push_back(std::to_string(r));
    std::vector<std::string> unison;
    for (int n : kUnisonCounts) unison.push_back(std::to_string(n));

    for (int i = 0; i < kCount; ++i) {
        const int n = i + 1;
        OscillatorIndices& r = oscillators[static_cast<size_t>(i)];
        auto name = [n](const char* suffix) { return sectionName("osc", n, suffix); };
        const float level = n == 1 ? 0.8f : n == 2 ? 0.6f : 0.5f;

        r.type = params.add(choiceParam(name("type"), {"analog", "wavetable", "fm", "sample"}, 0));
        r.wave = params.add(
            choiceParam(name("wave"), {"sine", "triangle", "saw", "pulse"}, n == 3 ? 3 : 2));
        r.shape = params.add(numberParam(name("shape"), 0.0f, 1.0f, 0.0f));
        r.table =
            params.add(choiceParam(name("table"),
                                   {"basic", "harmonics", "resonant", "vowels", "digital", "pulse",
                                    "darken", "bells", "user1", "user2", "user3", "user4"},
                                   i));
        r.position = params.add(numberParam(name("position"), 0.0f, 1.0f, 0.25f));
        r.warp =
            params.add(choiceParam(name("warp"), {"none", "sync", "bend", "mirror", "squeeze"}, 0));
        r.warpAmount = params.add(numberParam(name("warpAmount"), 0.0f, 1.0f, 0.0f));
        r.fmRatio = params.add(choiceParam(name("fmRatio"), ratios, 1));
        r.fmFine = params.add(numberParam(name("fmFine"), 0.0f, 1.0f, 0.0f));
        r.fmAmount = params.add(numberParam(name("fmAmount"), 0.0f, 1.0f, 0.35f));
        r.fmFeedback = params.add(numberParam(name("fmFeedback"), 0.0f, 1.0f, 0.0f));
        r.fmDecay = params.add(numberParam(name("fmDecay"), 0.001f, 20.0f, 1.0f, "s"));
        r.fmSustain = params.add(numberParam(name("fmSustain"), 0.0f, 1.0f, 1.0f));
        r.start = params.add(numberParam(name("start"), 0.0f, 0.99f, 0.0f));
        r.playMode = params.add(choiceParam(name("playMode"), {"normal", "oneShot"}, 0));
        r.octave =
            params.add(choiceParam(name("octave"), {"-3", "-2", "-1", "0", "+1", "+2", "+3"}, 3));
        r.semi = params.add(numberParam(name("semi"), -12.0f, 12.0f, 0.0f, "st"));
        r.fine = params.add(numberParam(name("fine"), -100.0f, 100.0f, n == 2 ? 7.0f : 0.0f, "ct"));
        r.level = params.add(numberParam(name("level"), 0.0f, 1.0f, level));
        r.pan = params.add(numberParam(name("pan"), -1.0f, 1.0f, 0.0f));
        r.unison = params.add(choiceParam(name("unison"), unison, 0));
        r.detune = params.add(numberParam(name("detune"), 0.0f, 1.0f, 0.2f));
        r.width = params.add(numberParam(name("width"), 0.0f, 1.0f, 0.6f));
        r.phase = params.add(choiceParam(name("phase"), {"free", "reset", "random"}, 2));
        // Oscillator 1 is the one the others sync to and ring with, so its own two indices stay -1
        // and readers must test for that before using them.
        if (n >= 2) {
            r.sync = params.add(choiceParam(name("sync"), {"off", "on"}, 0));
            r.ring = params.add(numberParam(name("ring"), 0.0f, 1.0f, 0.0f));
        }
    }

    // Runs once all the oscillators are in, so the amounts follow them in source order: 1to2, 1to3
    // and so on up to 6to5.
    for (int i = 0; i < kCount; ++i) {
        for (int j = 0; j < kCount; ++j) {
            if (i == j) continue;
            const std::string name = "fm." + std::to_string(i + 1) + "to" + std::to_string(j + 1);
            fm[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                params.add(numberParam(name, 0.0f, 1.0f, 0.0f));
        }
    }

    subNoise.addParams(params);
}

void Oscillators::prepare(double rate) const {
    (void)rate;
    (void)Wavetable::builtIn();
    (void)sineTable();
}

}  // namespace orvane::modules::synth

// The synth's global index record: where each setting of the global sections and of
// the modulation matrix lies in the setting list.
#pragma once

#include <array>
#include <vector>

#include "engine/modules/synth/params.h"

namespace orvane::modules::synth {

struct FilterIndices {
    int type = -1, cutoff = -1, resonance = -1, drive = -1, keyTrack = -1, env = -1;
};

struct EnvelopeIndices {
    int attack = -1, decay = -1, sustain = -1, release = -1, velocity = -1;
};

struct LfoIndices {
    int shape = -1, rate = -1, sync = -1, division = -1, mode = -1, fade = -1;
};

struct SlotIndices {
    int source = -1, dest = -1, amount = -1, via = -1;
};

// Default attack, decay, sustain, release and velocity of each envelope.
using EnvelopeDefaults = std::array<std::array<float, 5>, 3>;

// 123 indices, in the order the settings are added: the 12 single settings, the two
// filters, "routing" and "balance", three envelopes, three LFOs (settings 0 to 58), then
// the 16 matrix slots (249 to 312).
struct Shared {
    static constexpr int kFilters = 2;
    static constexpr int kEnvelopes = 3;
    static constexpr int kLfos = 3;
    static constexpr int kSlots = 16;

    int layoutFilters = -1, layoutEnvelopes = -1, layoutLfos = -1, layoutMatrix = -1;
    int voices = -1, mode = -1, glide = -1, bend = -1, tune = -1, drift = -1, level = -1, pan = -1;
    std::array<FilterIndices, kFilters> filters;
    int routing = -1, balance = -1;
    std::array<EnvelopeIndices, kEnvelopes> envelopes;
    std::array<LfoIndices, kLfos> lfos;
    std::array<SlotIndices, kSlots> slots;

    // Appends the global sections (layout, voice, filters, routing, envelopes, LFOs);
    // the counts are the defaults of "layout.filters", "layout.envelopes" (counted from
    // one) and "layout.lfos".
    void addSections(Params& params, const EnvelopeDefaults& envelopeDefaults, int filterCount,
                     int envelopeCount, int lfoCount);

    // Appends the 16 matrix slots. `params` must hold exactly the plain settings: every
    // one without choices becomes a destination, after entry 0 "off" (-1), in
    // `destinations` and in the choices of each "dest".
    void addMatrix(Params& params, std::vector<int>& destinations);
};

}  // namespace orvane::modules::synth

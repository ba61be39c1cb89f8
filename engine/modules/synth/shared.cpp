/*
 * Registers the synth's global settings in a Params list and records the index each one gets, so
 * that a value can be reached by index instead of by name. addSections runs first and addMatrix
 * later, once the remaining plain settings are in the list, because the matrix builds its
 * destination menu from whatever the list holds at that moment. Filters, envelopes and LFOs are
 * registered in full whatever counts are passed in; the counts only pick the defaults of the
 * layout choices, so the indices do not depend on them.
 */
#include "engine/modules/synth/shared.h"

#include <string>

#include "engine/modules/synth/divisions.h"
#include "engine/modules/synth/modulation_table.h"

namespace orvane::modules::synth {

void Shared::addSections(Params& params, const EnvelopeDefaults& envelopeDefaults, int filterCount,
                         int envelopeCount, int lfoCount) {
    layoutFilters = params.add(choiceParam("layout.filters", {"0", "1", "2"}, filterCount));
    // The default is a position in the list, and this list starts at "1", so a count of 3 becomes
    // position 2. envelopeCount must therefore be 1 to 3, while the filter and LFO lists start at
    // "0" and take their counts unchanged.
    layoutEnvelopes =
        params.add(choiceParam("layout.envelopes", {"1", "2", "3"}, envelopeCount - 1));
    layoutLfos = params.add(choiceParam("layout.lfos", {"0", "1", "2", "3"}, lfoCount));
    layoutMatrix = params.add(choiceParam("layout.matrix", {"off", "on"}, 1));
    // The default 7 is a position, not a voice count: it selects "16".
    voices = params.add(
        choiceParam("voices", {"1", "2", "3", "4", "6", "8", "12", "16", "24", "32"}, 7));
    mode = params.add(choiceParam("mode", {"poly", "mono", "legato"}, 0));
    glide = params.add(numberParam("glide", 0.0f, 5.0f, 0.0f, "s"));
    bend = params.add(numberParam("bend", 0.0f, 48.0f, 2.0f, "st"));
    tune = params.add(numberParam("tune", -24.0f, 24.0f, 0.0f, "st"));
    drift = params.add(numberParam("drift", 0.0f, 1.0f, 0.1f));
    level = params.add(numberParam("level", -36.0f, 12.0f, -6.0f, "dB"));
    pan = params.add(numberParam("pan", -1.0f, 1.0f, 0.0f));

    struct FilterDefaults {
        int type;
        float cutoff, resonance, drive, keyTrack, env;
    };
    // The first column is a position in the type choices below: 2 is "lowpass24" and 4 is
    // "highpass12". A type inserted ahead of them would shift what these defaults select.
    static constexpr FilterDefaults kFilterDefaults[kFilters] = {
        {2, 1800.0f, 0.2f, 0.0f, 0.5f, 0.35f}, {4, 120.0f, 0.2f, 0.0f, 0.0f, 0.0f}};
    for (int f = 0; f < kFilters; ++f) {
        const FilterDefaults& d = kFilterDefaults[f];
        FilterIndices& r = filters[f];
        // Names count from one and arrays from zero: filters[0] belongs to "filter1.cutoff" and
        // its siblings.
        const int n = f + 1;
        r.type =
            params.add(choiceParam(sectionName("filter", n, "type"),
                                   {"off", "lowpass12", "lowpass24", "ladder", "highpass12",
                                    "highpass24", "bandpass", "notch", "peak", "comb", "formant"},
                                   d.type));
        r.cutoff = params.add(
            numberParam(sectionName("filter", n, "cutoff"), 20.0f, 20000.0f, d.cutoff, "Hz"));
        r.resonance =
            params.add(numberParam(sectionName("filter", n, "resonance"), 0.0f, 1.0f, d.resonance));
        r.drive = params.add(numberParam(sectionName("filter", n, "drive"), 0.0f, 1.0f, d.drive));
        r.keyTrack =
            params.add(numberParam(sectionName("filter", n, "keyTrack"), 0.0f, 1.0f, d.keyTrack));
        r.env = params.add(numberParam(sectionName("filter", n, "env"), -1.0f, 1.0f, d.env));
    }
    routing = params.add(choiceParam("routing", {"serial", "parallel"}, 0));
    balance = params.add(numberParam("balance", 0.0f, 1.0f, 0.5f));

    for (int e = 0; e < kEnvelopes; ++e) {
        const std::array<float, 5>& d = envelopeDefaults[e];
        EnvelopeIndices& r = envelopes[e];
        const int n = e + 1;
        // The attack, decay and release ranges start at 1 ms rather than at zero.
        r.attack =
            params.add(numberParam(sectionName("env", n, "attack"), 0.001f, 20.0f, d[0], "s"));
        r.decay = params.add(numberParam(sectionName("env", n, "decay"), 0.001f, 20.0f, d[1], "s"));
        r.sustain = params.add(numberParam(sectionName("env", n, "sustain"), 0.0f, 1.0f, d[2]));
        r.release =
            params.add(numberParam(sectionName("env", n, "release"), 0.001f, 20.0f, d[3], "s"));
        r.velocity = params.add(numberParam(sectionName("env", n, "velocity"), 0.0f, 1.0f, d[4]));
    }

    std::vector<std::string> divisionNames;
    for (const Division& d : divisions()) divisionNames.push_back(d.name);
    static constexpr float kLfoRates[kLfos] = {2.0f, 0.5f, 5.0f};
    // A position in divisions(), so it has to change when an entry is added or removed ahead of
    // "1/4".
    static constexpr int kQuarterNote = 10;  // "1/4"
    for (int l = 0; l < kLfos; ++l) {
        LfoIndices& r = lfos[l];
        const int n = l + 1;
        r.shape = params.add(
            choiceParam(sectionName("lfo", n, "shape"),
                        {"sine", "triangle", "sawUp", "sawDown", "square", "random", "smooth"}, 0));
        r.rate = params.add(
            numberParam(sectionName("lfo", n, "rate"), 0.01f, 40.0f, kLfoRates[l], "Hz"));
        r.sync = params.add(choiceParam(sectionName("lfo", n, "sync"), {"off", "on"}, 0));
        r.division =
            params.add(choiceParam(sectionName("lfo", n, "division"), divisionNames, kQuarterNote));
        r.mode = params.add(choiceParam(sectionName("lfo", n, "mode"), {"free", "retrigger"}, 1));
        r.fade = params.add(numberParam(sectionName("lfo", n, "fade"), 0.0f, 10.0f, 0.0f, "s"));
    }
}

// Builds two parallel lists, names for the menu and setting indices for the lookup, so the
// position chosen in "dest" also finds its setting. With the sections added first, entry 6 is
// "pan" (setting 11) and entry 7 is "filter1.cutoff" (setting 13), since the choice "filter1.type"
// at 12 is skipped.
void Shared::addMatrix(Params& params, std::vector<int>& destinations) {
    std::vector<std::string> destinationNames = {"off"};
    destinations.assign(1, -1);
    for (int i = 0; i < params.size(); ++i) {
        const ParamDesc& p = params.list[static_cast<size_t>(i)];
        if (!p.choices.empty()) continue;
        destinationNames.push_back(p.name);
        destinations.push_back(i);
    }

    // Only the label of entry 0 differs, so a number means the same source in "via" as in
    // "source".
    std::vector<std::string> viaNames = sourceNames();
    viaNames.front() = "none";

    // The slots are added after the scan above has ended, so their "amount" settings, which have
    // no choices, do not become destinations themselves.
    for (int s = 0; s < kSlots; ++s) {
        SlotIndices& r = slots[s];
        const int n = s + 1;
        r.source = params.add(choiceParam(sectionName("mod", n, "source"), sourceNames(), 0));
        r.dest = params.add(choiceParam(sectionName("mod", n, "dest"), destinationNames, 0));
        r.amount = params.add(numberParam(sectionName("mod", n, "amount"), -1.0f, 1.0f, 0.5f));
        r.via = params.add(choiceParam(sectionName("mod", n, "via"), viaNames, 0));
    }
}

}  // namespace orvane::modules::synth

// The synth's generated setting table against a golden table transcribed by hand:
// names, order, ranges, defaults, choices and units of all 313 settings, the index
// records, the matrix destinations and the scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "engine/modules/synth/divisions.h"
#include "engine/modules/synth/modulation_table.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/synth_module.h"

namespace orvane::modules::synth {
namespace {

using Synth = SynthModule<Oscillators>;
using Texts = std::vector<std::string>;

// Returned by reference, so the tests read the very object that Synth::built() hands out. Its
// parts are tied by position: record entries and destinations are indices into params, and scales
// runs parallel to the front of params.
const Synth::Built& table() { return Synth::built(); }

// Every setting before the matrix, in order.
// clang-format off
const Texts kPlainNames = {
    "layout.filters", "layout.envelopes", "layout.lfos", "layout.matrix", "voices", "mode", "glide",
    "bend", "tune", "drift", "level", "pan", "filter1.type", "filter1.cutoff", "filter1.resonance",
    "filter1.drive", "filter1.keyTrack", "filter1.env", "filter2.type", "filter2.cutoff",
    "filter2.resonance", "filter2.drive", "filter2.keyTrack", "filter2.env", "routing", "balance",
    "env1.attack", "env1.decay", "env1.sustain", "env1.release", "env1.velocity", "env2.attack",
    "env2.decay", "env2.sustain", "env2.release", "env2.velocity", "env3.attack", "env3.decay",
    "env3.sustain", "env3.release", "env3.velocity", "lfo1.shape", "lfo1.rate", "lfo1.sync",
    "lfo1.division", "lfo1.mode", "lfo1.fade", "lfo2.shape", "lfo2.rate", "lfo2.sync",
    "lfo2.division", "lfo2.mode", "lfo2.fade", "lfo3.shape", "lfo3.rate", "lfo3.sync",
    "lfo3.division", "lfo3.mode", "lfo3.fade", "layout.oscillators", "osc1.type", "osc1.wave",
    "osc1.shape", "osc1.table", "osc1.position", "osc1.warp", "osc1.warpAmount", "osc1.fmRatio",
    "osc1.fmFine", "osc1.fmAmount", "osc1.fmFeedback", "osc1.fmDecay", "osc1.fmSustain",
    "osc1.start", "osc1.playMode", "osc1.octave", "osc1.semi", "osc1.fine", "osc1.level",
    "osc1.pan", "osc1.unison", "osc1.detune", "osc1.width", "osc1.phase", "osc2.type", "osc2.wave",
    "osc2.shape", "osc2.table", "osc2.position", "osc2.warp", "osc2.warpAmount", "osc2.fmRatio",
    "osc2.fmFine", "osc2.fmAmount", "osc2.fmFeedback", "osc2.fmDecay", "osc2.fmSustain",
    "osc2.start", "osc2.playMode", "osc2.octave", "osc2.semi", "osc2.fine", "osc2.level",
    "osc2.pan", "osc2.unison", "osc2.detune", "osc2.width", "osc2.phase", "osc2.sync", "osc2.ring",
    "osc3.type", "osc3.wave", "osc3.shape", "osc3.table", "osc3.position", "osc3.warp",
    "osc3.warpAmount", "osc3.fmRatio", "osc3.fmFine", "osc3.fmAmount", "osc3.fmFeedback",
    "osc3.fmDecay", "osc3.fmSustain", "osc3.start", "osc3.playMode", "osc3.octave", "osc3.semi",
    "osc3.fine", "osc3.level", "osc3.pan", "osc3.unison", "osc3.detune", "osc3.width", "osc3.phase",
    "osc3.sync", "osc3.ring", "osc4.type", "osc4.wave", "osc4.shape", "osc4.table", "osc4.position",
    "osc4.warp", "osc4.warpAmount", "osc4.fmRatio", "osc4.fmFine", "osc4.fmAmount",
    "osc4.fmFeedback", "osc4.fmDecay", "osc4.fmSustain", "osc4.start", "osc4.playMode",
    "osc4.octave", "osc4.semi", "osc4.fine", "osc4.level", "osc4.pan", "osc4.unison", "osc4.detune",
    "osc4.width", "osc4.phase", "osc4.sync", "osc4.ring", "osc5.type", "osc5.wave", "osc5.shape",
    "osc5.table", "osc5.position", "osc5.warp", "osc5.warpAmount", "osc5.fmRatio", "osc5.fmFine",
    "osc5.fmAmount", "osc5.fmFeedback", "osc5.fmDecay", "osc5.fmSustain", "osc5.start",
    "osc5.playMode", "osc5.octave", "osc5.semi", "osc5.fine", "osc5.level", "osc5.pan",
    "osc5.unison", "osc5.detune", "osc5.width", "osc5.phase", "osc5.sync", "osc5.ring", "osc6.type",
    "osc6.wave", "osc6.shape", "osc6.table", "osc6.position", "osc6.warp", "osc6.warpAmount",
    "osc6.fmRatio", "osc6.fmFine", "osc6.fmAmount", "osc6.fmFeedback", "osc6.fmDecay",
    "osc6.fmSustain", "osc6.start", "osc6.playMode", "osc6.octave", "osc6.semi", "osc6.fine",
    "osc6.level", "osc6.pan", "osc6.unison", "osc6.detune", "osc6.width", "osc6.phase", "osc6.sync",
    "osc6.ring", "fm.1to2", "fm.1to3", "fm.1to4", "fm.1to5", "fm.1to6", "fm.2to1", "fm.2to3",
    "fm.2to4", "fm.2to5", "fm.2to6", "fm.3to1", "fm.3to2", "fm.3to4", "fm.3to5", "fm.3to6",
    "fm.4to1", "fm.4to2", "fm.4to3", "fm.4to5", "fm.4to6", "fm.5to1", "fm.5to2", "fm.5to3",
    "fm.5to4", "fm.5to6", "fm.6to1", "fm.6to2", "fm.6to3", "fm.6to4", "fm.6to5", "sub.wave",
    "sub.octave", "sub.level", "noise.type", "noise.level"};
// clang-format on

// The choices of every "dest" setting, in order.
// clang-format off
const Texts kDestinationNames = {
    "off", "glide", "bend", "tune", "drift", "level", "pan", "filter1.cutoff", "filter1.resonance",
    "filter1.drive", "filter1.keyTrack", "filter1.env", "filter2.cutoff", "filter2.resonance",
    "filter2.drive", "filter2.keyTrack", "filter2.env", "balance", "env1.attack", "env1.decay",
    "env1.sustain", "env1.release", "env1.velocity", "env2.attack", "env2.decay", "env2.sustain",
    "env2.release", "env2.velocity", "env3.attack", "env3.decay", "env3.sustain", "env3.release",
    "env3.velocity", "lfo1.rate", "lfo1.fade", "lfo2.rate", "lfo2.fade", "lfo3.rate", "lfo3.fade",
    "osc1.shape", "osc1.position", "osc1.warpAmount", "osc1.fmFine", "osc1.fmAmount",
    "osc1.fmFeedback", "osc1.fmDecay", "osc1.fmSustain", "osc1.start", "osc1.semi", "osc1.fine",
    "osc1.level", "osc1.pan", "osc1.detune", "osc1.width", "osc2.shape", "osc2.position",
    "osc2.warpAmount", "osc2.fmFine", "osc2.fmAmount", "osc2.fmFeedback", "osc2.fmDecay",
    "osc2.fmSustain", "osc2.start", "osc2.semi", "osc2.fine", "osc2.level", "osc2.pan",
    "osc2.detune", "osc2.width", "osc2.ring", "osc3.shape", "osc3.position", "osc3.warpAmount",
    "osc3.fmFine", "osc3.fmAmount", "osc3.fmFeedback", "osc3.fmDecay", "osc3.fmSustain",
    "osc3.start", "osc3.semi", "osc3.fine", "osc3.level", "osc3.pan", "osc3.detune", "osc3.width",
    "osc3.ring", "osc4.shape", "osc4.position", "osc4.warpAmount", "osc4.fmFine", "osc4.fmAmount",
    "osc4.fmFeedback", "osc4.fmDecay", "osc4.fmSustain", "osc4.start", "osc4.semi", "osc4.fine",
    "osc4.level", "osc4.pan", "osc4.detune", "osc4.width", "osc4.ring", "osc5.shape",
    "osc5.position", "osc5.warpAmount", "osc5.fmFine", "osc5.fmAmount", "osc5.fmFeedback",
    "osc5.fmDecay", "osc5.fmSustain", "osc5.start", "osc5.semi", "osc5.fine", "osc5.level",
    "osc5.pan", "osc5.detune", "osc5.width", "osc5.ring", "osc6.shape", "osc6.position",
    "osc6.warpAmount", "osc6.fmFine", "osc6.fmAmount", "osc6.fmFeedback", "osc6.fmDecay",
    "osc6.fmSustain", "osc6.start", "osc6.semi", "osc6.fine", "osc6.level", "osc6.pan",
    "osc6.detune", "osc6.width", "osc6.ring", "fm.1to2", "fm.1to3", "fm.1to4", "fm.1to5", "fm.1to6",
    "fm.2to1", "fm.2to3", "fm.2to4", "fm.2to5", "fm.2to6", "fm.3to1", "fm.3to2", "fm.3to4",
    "fm.3to5", "fm.3to6", "fm.4to1", "fm.4to2", "fm.4to3", "fm.4to5", "fm.4to6", "fm.5to1",
    "fm.5to2", "fm.5to3", "fm.5to4", "fm.5to6", "fm.6to1", "fm.6to2", "fm.6to3", "fm.6to4",
    "fm.6to5", "sub.level", "noise.level"};
// clang-format on

const Texts kDivisionNames = {"1/32T", "1/32", "1/32D", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
                              "1/8D",  "1/4T", "1/4",   "1/4D",  "1/2T", "1/2",   "1/2D", "1/1T",
                              "1/1",   "1/1D", "2/1T",  "2/1",   "2/1D", "4/1T",  "4/1",  "4/1D"};
// Lengths in quarter-note beats, parallel to kDivisionNames. Each group of three holds the triplet
// at 2/3 of the plain length, the plain length, then the dotted one at 3/2: for "1/8" that is 1/3,
// 0.5, 0.75. The whole list is therefore not in ascending order: "1/32D" at 0.1875 comes before
// "1/16T" at 1/6.
const std::vector<double> kDivisionBeats = {
    1.0 / 12, 0.125, 0.1875, 1.0 / 6, 0.25, 0.375, 1.0 / 3,  0.5, 0.75, 2.0 / 3,  1.0,  1.5,
    4.0 / 3,  2.0,   3.0,    8.0 / 3, 4.0,  6.0,   16.0 / 3, 8.0, 12.0, 32.0 / 3, 16.0, 24.0};

// The position is the number that "mod#.source" stores, so reordering the names changes what a
// stored number selects. The 14 entries give the settings their range of 0 to 13.
const Texts kSources = {"off",      "lfo1", "lfo2",     "lfo3", "env1",     "env2",   "env3",
                        "velocity", "key",  "modwheel", "bend", "pressure", "timbre", "random"};

// Used as a set, so the order here is free. All 20 have a minimum above zero, which a logarithmic
// scale needs; times that start at 0, such as "glide" and "lfo#.fade", are absent for that reason
// and stay linear.
const Texts kLogScaled = {"filter1.cutoff", "filter2.cutoff", "env1.attack",  "env1.decay",
                          "env1.release",   "env2.attack",    "env2.decay",   "env2.release",
                          "env3.attack",    "env3.decay",     "env3.release", "lfo1.rate",
                          "lfo2.rate",      "lfo3.rate",      "osc1.fmDecay", "osc2.fmDecay",
                          "osc3.fmDecay",   "osc4.fmDecay",   "osc5.fmDecay", "osc6.fmDecay"};

// One row per kind of setting; '#' stands for the copy number ("env#.decay"). A row
// with one default holds it for every copy, else the default of copy N is entry N - 1.
struct Row {
    // Empty for a setting without a unit.
    std::string unit;
    // For a row with choices these are the first and last choice numbers, 0 and the count minus
    // one.
    float min, max;
    // Holds either one entry or as many as there are copies. For a row with choices the value is a
    // choice number, not the choice's text: "voices" has 7, which is "16".
    std::vector<float> defaults;
    // Empty marks a continuous setting.
    Texts choices;
};

// Returns a reference to one shared map. The callers depend on that: they compare the iterator
// from one call with end() from another, which is valid only when both come from the same
// container.
const std::map<std::string, Row>& goldenRows() {
    // Filled on the first call, which comes from a running test. By then the name lists above,
    // which the rows copy, have been constructed.
    static const std::map<std::string, Row> rows = [] {
        // "mod#.via" offers the same sources under the same numbers; just the label of entry 0
        // differs, "none" in place of "off".
        Texts vias = kSources;
        vias[0] = "none";
        // With "0.5" at position 0, choice r is the ratio r for 1 to 16. That makes 17 choices,
        // hence the maximum of 16, and the default choice 1 is the ratio "1".
        Texts ratios = {"0.5"};
        for (int r = 1; r <= 16; ++r) ratios.push_back(std::to_string(r));
        const Texts offOn = {"off", "on"};
        // A key must be spelled exactly as patternOf() writes it, with one '#' for a whole run of
        // digits. The test that looks the rows up starts from setting names, so a row whose key
        // matches no setting goes unnoticed.
        return std::map<std::string, Row>{
            {"layout.filters", {"", 0, 2, {1}, {"0", "1", "2"}}},
            {"layout.envelopes", {"", 0, 2, {1}, {"1", "2", "3"}}},
            {"layout.lfos", {"", 0, 3, {1}, {"0", "1", "2", "3"}}},
            {"layout.matrix", {"", 0, 1, {1}, offOn}},
            {"voices", {"", 0, 9, {7}, {"1", "2", "3", "4", "6", "8", "12", "16", "24", "32"}}},
            {"mode", {"", 0, 2, {0}, {"poly", "mono", "legato"}}},
            {"glide", {"s", 0, 5, {0}, {}}},
            {"bend", {"st", 0, 48, {2}, {}}},
            {"tune", {"st", -24, 24, {0}, {}}},
            {"drift", {"", 0, 1, {0.1f}, {}}},
            {"level", {"dB", -36, 12, {-6}, {}}},
            {"pan", {"", -1, 1, {0}, {}}},
            {"filter#.type",
             {"",
              0,
              10,
              {2, 4},
              {"off", "lowpass12", "lowpass24", "ladder", "highpass12", "highpass24", "bandpass",
               "notch", "peak", "comb", "formant"}}},
            {"filter#.cutoff", {"Hz", 20, 20000, {1800, 120}, {}}},
            {"filter#.resonance", {"", 0, 1, {0.2f}, {}}},
            {"filter#.drive", {"", 0, 1, {0}, {}}},
            {"filter#.keyTrack", {"", 0, 1, {0.5f, 0}, {}}},
            {"filter#.env", {"", -1, 1, {0.35f, 0}, {}}},
            {"routing", {"", 0, 1, {0}, {"serial", "parallel"}}},
            {"balance", {"", 0, 1, {0.5f}, {}}},
            {"env#.attack", {"s", 0.001f, 20, {0.005f, 0.005f, 0.3f}, {}}},
            {"env#.decay", {"s", 0.001f, 20, {0.3f, 0.5f, 1}, {}}},
            {"env#.sustain", {"", 0, 1, {0.8f, 0.3f, 0.5f}, {}}},
            {"env#.release", {"s", 0.001f, 20, {0.35f, 0.4f, 1}, {}}},
            {"env#.velocity", {"", 0, 1, {0.7f, 0, 0}, {}}},
            {"lfo#.shape",
             {"",
              0,
              6,
              {0},
              {"sine", "triangle", "sawUp", "sawDown", "square", "random", "smooth"}}},
            {"lfo#.rate", {"Hz", 0.01f, 40, {2, 0.5f, 5}, {}}},
            {"lfo#.sync", {"", 0, 1, {0}, offOn}},
            {"lfo#.division", {"", 0, 23, {10}, kDivisionNames}},
            {"lfo#.mode", {"", 0, 1, {1}, {"free", "retrigger"}}},
            {"lfo#.fade", {"s", 0, 10, {0}, {}}},
            {"layout.oscillators", {"", 0, 5, {1}, {"1", "2", "3", "4", "5", "6"}}},
            {"osc#.type", {"", 0, 3, {0}, {"analog", "wavetable", "fm", "sample"}}},
            {"osc#.wave", {"", 0, 3, {2, 2, 3, 2, 2, 2}, {"sine", "triangle", "saw", "pulse"}}},
            {"osc#.shape", {"", 0, 1, {0}, {}}},
            {"osc#.table",
             {"",
              0,
              11,
              {0, 1, 2, 3, 4, 5},
              {"basic", "harmonics", "resonant", "vowels", "digital", "pulse", "darken", "bells",
               "user1", "user2", "user3", "user4"}}},
            {"osc#.position", {"", 0, 1, {0.25f}, {}}},
            {"osc#.warp", {"", 0, 4, {0}, {"none", "sync", "bend", "mirror", "squeeze"}}},
            {"osc#.warpAmount", {"", 0, 1, {0}, {}}},
            {"osc#.fmRatio", {"", 0, 16, {1}, ratios}},
            {"osc#.fmFine", {"", 0, 1, {0}, {}}},
            {"osc#.fmAmount", {"", 0, 1, {0.35f}, {}}},
            {"osc#.fmFeedback", {"", 0, 1, {0}, {}}},
            {"osc#.fmDecay", {"s", 0.001f, 20, {1}, {}}},
            {"osc#.fmSustain", {"", 0, 1, {1}, {}}},
            {"osc#.start", {"", 0, 0.99f, {0}, {}}},
            {"osc#.playMode", {"", 0, 1, {0}, {"normal", "oneShot"}}},
            {"osc#.octave", {"", 0, 6, {3}, {"-3", "-2", "-1", "0", "+1", "+2", "+3"}}},
            {"osc#.semi", {"st", -12, 12, {0}, {}}},
            {"osc#.fine", {"ct", -100, 100, {0, 7, 0, 0, 0, 0}, {}}},
            {"osc#.level", {"", 0, 1, {0.8f, 0.6f, 0.5f, 0.5f, 0.5f, 0.5f}, {}}},
            {"osc#.pan", {"", -1, 1, {0}, {}}},
            {"osc#.unison", {"", 0, 9, {0}, {"1", "2", "3", "4", "5", "6", "7", "8", "12", "16"}}},
            {"osc#.detune", {"", 0, 1, {0.2f}, {}}},
            {"osc#.width", {"", 0, 1, {0.6f}, {}}},
            {"osc#.phase", {"", 0, 2, {2}, {"free", "reset", "random"}}},
            {"osc#.sync", {"", 0, 1, {0}, offOn}},
            {"osc#.ring", {"", 0, 1, {0}, {}}},
            {"fm.#to#", {"", 0, 1, {0}, {}}},
            {"sub.wave", {"", 0, 2, {1}, {"sine", "square", "triangle"}}},
            {"sub.octave", {"", 0, 1, {0}, {"-1", "-2"}}},
            {"sub.level", {"", 0, 1, {0}, {}}},
            {"noise.type", {"", 0, 2, {0}, {"white", "pink", "brown"}}},
            {"noise.level", {"", 0, 1, {0}, {}}},
            {"mod#.source", {"", 0, 13, {0}, kSources}},
            {"mod#.dest", {"", 0, 165, {0}, kDestinationNames}},
            {"mod#.amount", {"", -1, 1, {0.5f}, {}}},
            {"mod#.via", {"", 0, 13, {0}, vias}},
        };
    }();
    // The map lives until the program ends, so a Row found in it can be held by reference.
    return rows;
}

// All 313 names: the plain ones, then "mod1.source" ... "mod16.via".
Texts goldenNames() {
    // The 249 plain names followed by 16 slots of 4 give the 313.
    Texts names = kPlainNames;
    // The slot is the outer loop, so a slot's four settings sit side by side. Suffix k (from 0) of
    // slot s lands at 249 + 4 * (s - 1) + k; "mod16.via" is 249 + 60 + 3 = 312.
    for (int s = 1; s <= 16; ++s)
        for (const char* suffix : {"source", "dest", "amount", "via"})
            names.push_back("mod" + std::to_string(s) + "." + suffix);
    // The position in this list is the setting's expected index.
    return names;
}

// "osc3.fine" -> ("osc#.fine", 3); "fm.2to5" -> ("fm.#to#", 2); "pan" -> ("pan", 0).
std::string patternOf(const std::string& name, int& copy) {
    // Copies the name across and replaces each run of digits by a single '#'.
    std::string pattern;
    // Zero means that no number has been met yet. It can double as that mark because copy numbers
    // start at 1.
    copy = 0;
    for (size_t i = 0; i < name.size();) {
        // The cast matters because std::isdigit is undefined for a negative char other than EOF,
        // and char may be signed.
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            pattern += name[i++];
            continue;
        }
        // Finds the end of the whole run, so that "mod16" becomes "mod#" with copy 16 and not
        // "mod##" with copy 1.
        size_t end = i;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
        // Keeps the first number in the name. In "fm.2to5" that is the 2, the source; the later 5
        // still turns into '#' but leaves `copy` alone.
        if (copy == 0) copy = std::stoi(name.substr(i, end - i));
        pattern += '#';
        // Continues after the run; without this step the loop would stay on the same digit
        // forever.
        i = end;
    }
    return pattern;
}

// Position of the setting called `name`, found by a linear search that stops at the first match.
int indexOf(const std::string& name) {
    const auto& params = table().params;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return static_cast<int>(i);
    // No expected index is negative, so a missing name shows up as a failed comparison at the
    // caller.
    return -1;
}

TEST(SynthSettingTable, HoldsTheGoldenSettingsInOrder) {
    // The comparison runs by position, so an inserted, removed or moved setting fails here even
    // when its own values are right.
    const Texts names = goldenNames();
    // Both sizes are asserted, not just expected, because the loop below indexes the two lists
    // with the same i.
    ASSERT_EQ(names.size(), 313u);
    ASSERT_EQ(table().params.size(), 313u);
    // The plain settings are 59 shared ones, "layout.oscillators", 24 for oscillator 1, 5 * 26 for
    // the others, 30 FM routings and 5 for sub and noise: 59 + 1 + 24 + 130 + 30 + 5 = 249.
    EXPECT_EQ(table().plainCount, 249);
    for (size_t i = 0; i < names.size(); ++i) {
        const ParamDesc& p = table().params[i];
        // Adds the position and name to the failures below, which would otherwise show bare values
        // from somewhere in 313 rounds.
        SCOPED_TRACE("setting " + std::to_string(i) + " " + names[i]);
        // Stops at the first wrong name: the row is looked up by name, and after a shift each
        // later setting would fail as well.
        ASSERT_EQ(p.name, names[i]);
        int copy = 0;
        const std::string pattern = patternOf(p.name, copy);
        auto row = goldenRows().find(pattern);
        // Must hold before `row` is dereferenced. It fails when a setting has a name that no
        // golden row covers.
        ASSERT_NE(row, goldenRows().end());
        const Row& g = row->second;
        // A single default serves all copies, including names without a number, whose copy is 0.
        // Otherwise copy N takes entry N - 1: "filter2.cutoff" reads defaults[1], 120. The at()
        // call throws when a row has too few entries for its copies, or when a row with several
        // defaults is used by a name without a number.
        const float def =
            g.defaults.size() == 1 ? g.defaults[0] : g.defaults.at(static_cast<size_t>(copy - 1));
        // Expectations from here on, so one run reports all the fields in which a setting differs.
        EXPECT_EQ(p.unit, g.unit);
        EXPECT_EQ(p.min, g.min);
        EXPECT_EQ(p.max, g.max);
        // An exact float comparison. The golden value is a float as well, so 0.1f is compared with
        // a float and not with the double 0.1.
        EXPECT_EQ(p.defaultValue, def);
        EXPECT_EQ(p.choices, g.choices);
        // Checked for all settings alike, so the golden rows need no column for it.
        EXPECT_FALSE(p.fixed);
    }
}

// Checks the table against itself, without the golden rows, so it still holds the rule when a
// setting is changed in both places.
TEST(SynthSettingTable, ChoiceSettingsSpanTheirChoicesFromZero) {
    for (const ParamDesc& p : table().params) {
        // Continuous settings have no choices and are free to start elsewhere, as "tune" does at
        // -24. Skipping them also keeps size() - 1 below from wrapping around on an empty list.
        if (p.choices.empty()) continue;
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.min, 0.0f);
        // The ten choices of "voices" give a maximum of 9, and the 166 of "mod#.dest" give 165.
        EXPECT_EQ(p.max, static_cast<float>(p.choices.size() - 1));
    }
}

// Pins the edges of the sections to literal numbers, so that a setting added to one section shows
// where the shift begins.
TEST(SynthSettingTable, SectionsBeginAndEndAtTheirIndices) {
    struct Case {
        const char* name;
        int index;
    };
    // The starts follow from the sizes before them. Oscillator 1 takes 24 settings from 60, so
    // oscillator 2 starts at 84; with 26 each, oscillator 6 starts at 84 + 4 * 26 = 188. The 30 FM
    // routings fill 214 to 243, and the 64 matrix settings fill 249 to 312.
    const Case cases[] = {
        {"layout.filters", 0},
        {"pan", 11},
        {"filter1.type", 12},
        {"filter2.env", 23},
        {"routing", 24},
        {"balance", 25},
        {"env1.attack", 26},
        {"env3.velocity", 40},
        {"lfo1.shape", 41},
        {"lfo3.fade", 58},
        {"layout.oscillators", 59},
        {"osc1.type", 60},
        {"osc1.phase", 83},
        {"osc2.type", 84},
        {"osc2.ring", 109},
        {"osc6.type", 188},
        {"osc6.ring", 213},
        {"fm.1to2", 214},
        {"fm.2to1", 219},
        {"fm.6to5", 243},
        {"sub.wave", 244},
        {"noise.level", 248},
        {"mod1.source", 249},
        {"mod1.via", 252},
        {"mod16.source", 309},
        {"mod16.via", 312},
    };
    // An expectation, so one run lists all the edges that moved, each with its name.
    for (const Case& c : cases) EXPECT_EQ(indexOf(c.name), c.index) << c.name;
}

// Each record entry, named by its suffix, must point at the setting of that name.
template <class Record>
using Entry = std::pair<const char*, int Record::*>;

// Reads each listed field through its member pointer and compares the name found at that index
// with prefix + suffix. A field that received its neighbour's index is caught, although that index
// is in range. The function returns void because the ASSERT macros need it, and a failed ASSERT
// leaves just this call: the calling test carries on.
template <class Record>
void expectRecordNames(const Record& r, const std::vector<Entry<Record>>& entries,
                       const std::string& prefix) {
    for (const auto& [suffix, member] : entries) {
        // The field's value is itself an index into params.
        const int index = r.*member;
        // Rejects -1, the value of an entry that a record lacks, such as "sync" of oscillator 1.
        // It has to come before the conversion to size_t, which would turn -1 into a huge index.
        ASSERT_GE(index, 0) << prefix << suffix;
        ASSERT_LT(index, 313);
        EXPECT_EQ(table().params[static_cast<size_t>(index)].name, prefix + suffix);
    }
}

TEST(SynthSettingTable, SharedRecordPointsAtItsSettingsInOrder) {
    // The record is flattened into one list in table order, which checks that its indices run
    // without gaps; the names are then checked field by field.
    const Shared& s = table().shared;
    // The global settings come first, so the record's first 59 entries are 0 to 58.
    const std::vector<int> singles = {s.layoutFilters, s.layoutEnvelopes,
                                      s.layoutLfos,    s.layoutMatrix,
                                      s.voices,        s.mode,
                                      s.glide,         s.bend,
                                      s.tune,          s.drift,
                                      s.level,         s.pan};
    // Grows in the order in which the table lists the sections: 12 singles, 2 * 6 for filters, 2
    // for routing and balance, 3 * 5 for envelopes and 3 * 6 for LFOs make 59. The 16 * 4 matrix
    // entries bring it to 123.
    std::vector<int> entries = singles;
    for (const FilterIndices& f : s.filters)
        entries.insert(entries.end(), {f.type, f.cutoff, f.resonance, f.drive, f.keyTrack, f.env});
    entries.insert(entries.end(), {s.routing, s.balance});
    for (const EnvelopeIndices& e : s.envelopes)
        entries.insert(entries.end(), {e.attack, e.decay, e.sustain, e.release, e.velocity});
    for (const LfoIndices& l : s.lfos)
        entries.insert(entries.end(), {l.shape, l.rate, l.sync, l.division, l.mode, l.fade});
    for (const SlotIndices& m : s.slots)
        entries.insert(entries.end(), {m.source, m.dest, m.amount, m.via});
    // Guards the indexing in the next loop against a record whose arrays have another length.
    ASSERT_EQ(entries.size(), 123u);
    // Between the two runs lie the oscillator sections, 59 to 248, so entry 58 is setting 58 but
    // entry 59 is setting 249, and the last, 122, is 249 + 63 = 312.
    for (int k = 0; k < 123; ++k) EXPECT_EQ(entries[k], k < 59 ? k : 249 + (k - 59)) << k;

    // Parallel to `singles`; both lists must keep the same order.
    const Texts singleNames = {"layout.filters", "layout.envelopes",
                               "layout.lfos",    "layout.matrix",
                               "voices",         "mode",
                               "glide",          "bend",
                               "tune",           "drift",
                               "level",          "pan"};
    for (size_t i = 0; i < singles.size(); ++i)
        EXPECT_EQ(table().params[static_cast<size_t>(singles[i])].name, singleNames[i]);
    // The arrays count from 0 and the names from 1, so filters[0] is "filter1.". The loops below
    // do the same.
    for (int f = 0; f < 2; ++f)
        expectRecordNames<FilterIndices>(s.filters[f],
                                         {{"type", &FilterIndices::type},
                                          {"cutoff", &FilterIndices::cutoff},
                                          {"resonance", &FilterIndices::resonance},
                                          {"drive", &FilterIndices::drive},
                                          {"keyTrack", &FilterIndices::keyTrack},
                                          {"env", &FilterIndices::env}},
                                         "filter" + std::to_string(f + 1) + ".");
    for (int e = 0; e < 3; ++e)
        expectRecordNames<EnvelopeIndices>(s.envelopes[e],
                                           {{"attack", &EnvelopeIndices::attack},
                                            {"decay", &EnvelopeIndices::decay},
                                            {"sustain", &EnvelopeIndices::sustain},
                                            {"release", &EnvelopeIndices::release},
                                            {"velocity", &EnvelopeIndices::velocity}},
                                           "env" + std::to_string(e + 1) + ".");
    for (int l = 0; l < 3; ++l)
        expectRecordNames<LfoIndices>(s.lfos[l],
                                      {{"shape", &LfoIndices::shape},
                                       {"rate", &LfoIndices::rate},
                                       {"sync", &LfoIndices::sync},
                                       {"division", &LfoIndices::division},
                                       {"mode", &LfoIndices::mode},
                                       {"fade", &LfoIndices::fade}},
                                      "lfo" + std::to_string(l + 1) + ".");
    // Only the slots lie beyond the plain settings; their names start again from "mod1." at index
    // 249.
    for (int m = 0; m < 16; ++m)
        expectRecordNames<SlotIndices>(s.slots[m],
                                       {{"source", &SlotIndices::source},
                                        {"dest", &SlotIndices::dest},
                                        {"amount", &SlotIndices::amount},
                                        {"via", &SlotIndices::via}},
                                       "mod" + std::to_string(m + 1) + ".");
}

TEST(SynthSettingTable, OscillatorRecordsPointAtTheirSettings) {
    const Oscillators& o = table().oscillators;
    // The first index after the shared settings, which end at 58.
    EXPECT_EQ(o.layout, 59);
    // The 24 fields that all six oscillators have. "sync" and "ring" are left out because they are
    // missing from oscillator 1 and would fail the index check there.
    const std::vector<Entry<OscillatorIndices>> common = {
        {"type", &OscillatorIndices::type},
        {"wave", &OscillatorIndices::wave},
        {"shape", &OscillatorIndices::shape},
        {"table", &OscillatorIndices::table},
        {"position", &OscillatorIndices::position},
        {"warp", &OscillatorIndices::warp},
        {"warpAmount", &OscillatorIndices::warpAmount},
        {"fmRatio", &OscillatorIndices::fmRatio},
        {"fmFine", &OscillatorIndices::fmFine},
        {"fmAmount", &OscillatorIndices::fmAmount},
        {"fmFeedback", &OscillatorIndices::fmFeedback},
        {"fmDecay", &OscillatorIndices::fmDecay},
        {"fmSustain", &OscillatorIndices::fmSustain},
        {"start", &OscillatorIndices::start},
        {"playMode", &OscillatorIndices::playMode},
        {"octave", &OscillatorIndices::octave},
        {"semi", &OscillatorIndices::semi},
        {"fine", &OscillatorIndices::fine},
        {"level", &OscillatorIndices::level},
        {"pan", &OscillatorIndices::pan},
        {"unison", &OscillatorIndices::unison},
        {"detune", &OscillatorIndices::detune},
        {"width", &OscillatorIndices::width},
        {"phase", &OscillatorIndices::phase}};
    // n is the number used in the names, so the record is at n - 1.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("oscillator " + std::to_string(n));
        const OscillatorIndices& r = o.oscillators[static_cast<size_t>(n - 1)];
        // Oscillator 1 has 24 settings, the others 26 (with "sync" and "ring").
        EXPECT_EQ(r.type, n == 1 ? 60 : 84 + 26 * (n - 2));
        // The names, together with the start index above, tie a record to its own copy: a record
        // filled from another oscillator fails on the prefix.
        const std::string prefix = "osc" + std::to_string(n) + ".";
        expectRecordNames(r, common, prefix);
        // Oscillator 1 must mark both settings as absent with -1. Code that reads a record has to
        // test for this before using the entry as an index.
        if (n == 1) {
            EXPECT_EQ(r.sync, -1);
            EXPECT_EQ(r.ring, -1);
        } else {
            expectRecordNames<OscillatorIndices>(
                r, {{"sync", &OscillatorIndices::sync}, {"ring", &OscillatorIndices::ring}},
                prefix);
        }
    }
}

TEST(SynthSettingTable, FmRoutingIndicesNameSourceThenTarget) {
    // fm[i][j] is the index of the setting for source i + 1 and target j + 1. Swapping the two
    // subscripts gives another valid setting, which is why the names are compared and not just the
    // range.
    const auto& fm = table().oscillators.fm;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            const int index = fm[static_cast<size_t>(i)][static_cast<size_t>(j)];
            // No oscillator has a routing to itself, so the diagonal holds -1 and takes up no
            // setting.
            if (i == j) {
                EXPECT_EQ(index, -1);
                continue;
            }
            ASSERT_GE(index, 0);
            EXPECT_EQ(table().params[static_cast<size_t>(index)].name,
                      "fm." + std::to_string(i + 1) + "to" + std::to_string(j + 1));
        }
    }
    // Each source has 5 settings, and targets after the diagonal move down by one. So fm[0][1] is
    // 214 + 0 + 1 - 1 = 214, fm[1][0] is 214 + 5 + 0 = 219, and fm[5][4] is 214 + 25 + 4 = 243.
    EXPECT_EQ(fm[0][1], 214);
    EXPECT_EQ(fm[1][0], 219);
    EXPECT_EQ(fm[5][4], 243);
}

TEST(SynthSettingTable, SubNoiseRecordFollowsTheOscillators) {
    // These five close the plain settings: they follow the last FM routing at 243 and end just
    // before the first matrix setting at 249.
    const SubNoise::Indices& r = table().oscillators.subNoise.indices;
    EXPECT_EQ(r.subWave, 244);
    EXPECT_EQ(r.subOctave, 245);
    EXPECT_EQ(r.subLevel, 246);
    EXPECT_EQ(r.noiseType, 247);
    EXPECT_EQ(r.noiseLevel, 248);
}

TEST(SynthMatrixTable, DestinationsAreThePlainContinuousSettings) {
    // Maps a choice number of "mod#.dest" to a setting index, so it must stay parallel to the
    // choice names.
    const auto& dest = table().destinations;
    ASSERT_EQ(dest.size(), kDestinationNames.size());
    // The 249 plain settings include 84 with choices. The remaining 165 are continuous, and "off"
    // adds one.
    ASSERT_EQ(dest.size(), 166u);
    // Choice 0, "off", has no setting, so a reader must check for -1 before indexing params.
    EXPECT_EQ(dest[0], -1);
    for (size_t d = 1; d < dest.size(); ++d) {
        ASSERT_GE(dest[d], 0);
        // Bounded by plainCount and not by the table's size, which keeps the matrix's own
        // settings, such as "mod1.amount", from being destinations although they are continuous.
        ASSERT_LT(dest[d], table().plainCount);
        const ParamDesc& p = table().params[static_cast<size_t>(dest[d])];
        // Compares in order, which also rules out a setting listed twice or left out.
        EXPECT_EQ(p.name, kDestinationNames[d]);
        EXPECT_TRUE(p.choices.empty()) << p.name;
    }
    EXPECT_EQ(dest[165], 248);  // "noise.level"
}

TEST(SynthMatrixTable, DestChoiceByNameSelectsItsSetting) {
    // A project's "mod1.dest": "filter1.cutoff" selects destination 7, setting 13.
    const ParamDesc& slotDest = table().params[static_cast<size_t>(table().shared.slots[0].dest)];
    // The search goes through the choices of the setting itself, the list by which a name becomes
    // a number, and not through the golden names.
    const auto it = std::find(slotDest.choices.begin(), slotDest.choices.end(), "filter1.cutoff");
    // Ends the test if the name is missing; the position computed from end() would lie past the
    // destinations.
    ASSERT_NE(it, slotDest.choices.end());
    const auto d = static_cast<size_t>(it - slotDest.choices.begin());
    EXPECT_EQ(d, 7u);
    // Choice numbers and setting indices differ: "off" adds an entry, while "layout.filters" and
    // the other choice settings before the cutoff are skipped.
    EXPECT_EQ(table().destinations[d], 13);
}

TEST(SynthMatrixTable, LogScalesAreExactlyTheWideTimesAndFrequencies) {
    const auto& scales = table().scales;
    // One scale for each plain setting, choices included, so scales[i] belongs to params[i]. The
    // matrix settings have none.
    ASSERT_EQ(scales.size(), 249u);
    int logCount = 0;
    for (size_t i = 0; i < scales.size(); ++i) {
        const ParamDesc& p = table().params[i];
        const bool expected =
            std::find(kLogScaled.begin(), kLogScaled.end(), p.name) != kLogScaled.end();
        // Checked in both directions: a listed setting must be logarithmic, and an unlisted one
        // must not be.
        EXPECT_EQ(scales[i].log, expected) << p.name;
        EXPECT_EQ(scales[i].min, p.min) << p.name;
        EXPECT_EQ(scales[i].max, p.max) << p.name;
        // The bool counts as 0 or 1.
        logCount += scales[i].log;
    }
    // Catches a name in kLogScaled that no setting bears, which the loop would pass over.
    EXPECT_EQ(logCount, 20);
}

// Vector equality covers both the length and the order, and the order is what gives a source its
// number.
TEST(SynthMatrixTable, SourceNamesNumberTheSources) { EXPECT_EQ(sourceNames(), kSources); }

TEST(SynthDivisions, RunFromTripletThirtySecondToDottedFourBars) {
    const auto& list = divisions();
    // Asserted because the loop uses the same i on the golden names and beats.
    ASSERT_EQ(list.size(), 24u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, kDivisionNames[i]);
        // Allows a few units in the last place, since thirds such as 1.0 / 12 have no exact binary
        // form and may be computed by another route.
        EXPECT_DOUBLE_EQ(list[i].beats, kDivisionBeats[i]) << list[i].name;
    }
    // Compares addresses: a second call must return the same list, so references to its entries
    // stay good between calls.
    EXPECT_EQ(&divisions(), &list);
    // The LFOs' default division "1/4" is one beat.
    EXPECT_EQ(list[10].beats, 1.0);
}

}  // namespace
}  // namespace orvane::modules::synth

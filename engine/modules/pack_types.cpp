// Descriptors of the module types whose processing comes from module packs:
// chorus, split, pitch, amp and dsp. Without their pack a node of these types
// passes its input through (see packCreate).
#include <string>

#include "engine/modules/note_values.h"
#include "engine/modules/param_builders.h"
#include "engine/modules/types.h"
#include "engine/packs/packs.h"

namespace orvane::modules {
namespace {

// Fills in what the pack types share: one input "in" and a creator looked up by the same name, so
// `name` ties the descriptor to its pack. Outputs, settings and meters start empty for the caller
// to add.
ModuleType packType(const char* name, const char* description) {
    ModuleType t;
    t.name = name;
    t.description = description;
    t.inputs = {"in"};
    t.create = packCreate(name);
    return t;
}

// Both users, amp and dsp, refer to these by index: 1 is "2x", the default of amp, and 0 is "1x",
// the default of dsp.
std::vector<std::string> oversamplingChoices() { return {"1x", "2x", "4x"}; }

}  // namespace

ModuleType chorusType() {
    ModuleType t = packType("chorus",
                            "Modulation effects: chorus, flanger, phaser, tremolo, auto-pan (free "
                            "or synced to the tempo), wah and auto-wah");
    // Default 10 is "1/4" in the list of note values.
    ParamDesc division = choiceParam("division", noteValueNames(), 10.0f);
    // The highest index comes from the list itself: 27 names give 26, which is "8/1D".
    division.max = static_cast<float>(noteValues().size()) - 1.0f;
    // The position in this list is the index of the setting, for example 3 for "feedback" and 15
    // for "resonance". Inserting one in the middle moves those after it.
    t.params = {
        numberParam("rate", 0.01f, 20.0f, 0.6f, "Hz"),
        numberParam("depth", 0.0f, 10.0f, 2.5f, "ms"),
        numberParam("delay", 0.5f, 30.0f, 12.0f, "ms"),
        numberParam("feedback", -0.95f, 0.95f, 0.0f),
        numberParam("width", 0.0f, 1.0f, 1.0f),
        numberParam("mix", 0.0f, 1.0f, 0.5f),
        choiceParam("mode", {"chorus", "flanger", "phaser", "tremolo", "autopan", "wah", "autowah"},
                    0.0f),
        choiceParam("sync", {"off", "on"}, 0.0f),
        division,
        choiceParam("shape", {"sine", "triangle", "square"}, 0.0f),
        numberParam("intensity", 0.0f, 1.0f, 0.6f),
        numberParam("stages", 2.0f, 12.0f, 6.0f),
        numberParam("center", 50.0f, 10000.0f, 800.0f, "Hz"),
        numberParam("pedal", 0.0f, 1.0f, 0.5f),
        numberParam("follow", 0.0f, 1.0f, 0.0f),
        numberParam("resonance", 0.5f, 15.0f, 5.0f),
    };
    return t;
}

ModuleType pitchType() {
    ModuleType t = packType(
        "pitch",
        "Pitch shifter: quality (phase vocoder, keeps formants on request; adds latency) or fast "
        "(no delay)");
    // The trailing true marks "mode" as fixed: a node's "params" can set it, but it cannot be
    // bound, routed or changed afterwards.
    t.params = {
        choiceParam("mode", {"quality", "fast"}, 0.0f, true),
        numberParam("semitones", -24.0f, 24.0f, 12.0f, "st"),
        numberParam("cents", -100.0f, 100.0f, 0.0f, "ct"),
        numberParam("formant", -12.0f, 12.0f, 0.0f, "st"),
        choiceParam("preserve", {"off", "on"}, 0.0f),
        numberParam("mix", 0.0f, 1.0f, 0.5f),
        numberParam("grain", 10.0f, 150.0f, 50.0f, "ms"),
    };
    return t;
}

ModuleType splitType() {
    ModuleType t = packType("split",
                            "Multiband split: low, mid and high outputs (Linkwitz-Riley, they add "
                            "back up to the input)");
    // Named outputs are addressed in connections as "<node>.low" and so on.
    t.outputs = {"low", "mid", "high"};
    t.params = {
        numberParam("low", 20.0f, 5000.0f, 200.0f, "Hz"),
        numberParam("high", 200.0f, 16000.0f, 2500.0f, "Hz"),
        choiceParam("bands", {"three", "two"}, 0.0f),
    };
    return t;
}

ModuleType ampType() {
    ModuleType t = packType("amp",
                            "Amp and cabinet: modeled amps (clean, crunch, lead, bass) or a Neural "
                            "Amp Modeler capture; built-in cabinets or an impulse response");
    // Three settings are fixed here: "source", "cab" and "quality". Defaults of choices are
    // indexes, so the node starts with "crunch" (1), "4x12" (3) and "2x" (1).
    t.params = {
        choiceParam("source", {"modeled", "captured"}, 0.0f, true),
        choiceParam("model", {"clean", "crunch", "lead", "bass"}, 1.0f),
        numberParam("gain", 0.0f, 10.0f, 5.0f),
        numberParam("bass", 0.0f, 10.0f, 5.0f),
        numberParam("mid", 0.0f, 10.0f, 5.0f),
        numberParam("treble", 0.0f, 10.0f, 5.0f),
        numberParam("presence", 0.0f, 10.0f, 5.0f),
        numberParam("master", -36.0f, 12.0f, 0.0f, "dB"),
        choiceParam("cab", {"off", "1x12", "2x12", "4x12", "bass4x10", "file"}, 3.0f, true),
        numberParam("mix", 0.0f, 1.0f, 1.0f),
        choiceParam("quality", oversamplingChoices(), 1.0f, true),
    };
    return t;
}

ModuleType dspType() {
    ModuleType t = packType(
        "dsp",
        "Custom DSP: your own code (EEL2, written as JSFX effects are), run for every sample");
    // Names count from 1 but indexes from 0: "s1" is setting 0 and "s16" is setting 15. The wide
    // range leaves the scale to the user's code.
    for (int i = 1; i <= 16; ++i)
        t.params.push_back(numberParam("s" + std::to_string(i), -1000000.0f, 1000000.0f, 0.0f));
    // Added after the loop, so "quality" is setting 16, the seventeenth.
    t.params.push_back(choiceParam("quality", oversamplingChoices(), 0.0f, true));
    // The meters belong to the descriptor, so "m1" to "m4" can be found on a node even when no
    // pack is loaded; they then read 0.
    for (int i = 1; i <= 4; ++i) t.meters.push_back("m" + std::to_string(i));
    return t;
}

}  // namespace orvane::modules

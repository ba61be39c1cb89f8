// Plays the "synth" module type for synth tests: made by its factory, settings by name
// (a choice by its position), note operations delivered straight to the module before
// the next run, audio rendered in runs of 32 frames as the engine does.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/modules/synth/node_data.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/synth/synth_module.h"
#include "engine/testing/module_runner.h"

namespace orvane::testing {

using Synth = modules::synth::SynthModule<modules::synth::Oscillators>;

class SynthRunner {
public:
    // Every setting at its default unless overridden by name.
    explicit SynthRunner(std::map<std::string, float> overrides = {}, double rate = 48000.0);

    Synth& synth() { return synth_; }
    const Synth::Voice& voice(int i) const { return synth_.voice(i); }
    // Index of the setting of that name; throws std::invalid_argument when there is none.
    int index(const std::string& name) const { return runner_.paramIndex(name); }
    void set(const std::string& name, float value) { runner_.set(name, value); }

    // `frames` frames of output, rendered in runs of at most 32.
    StereoSignal run(int frames);
    // The number of voices that are active.
    int activeVoices() const;

private:
    ModuleRunner runner_;
    Synth& synth_;
};

// A zone playing `left` (mono) recorded at `fileRate`, over the whole key and velocity
// range, with root 60; looped over the whole sound when `loop` is set.
modules::synth::Zone makeZone(std::vector<float> left, double fileRate, bool loop);

// The whole setting list's defaults with some values overridden by name, as a plain
// value list that Oscillators::block and voiceBlock read.
std::vector<float> synthValues(const std::map<std::string, float>& overrides = {});

}  // namespace orvane::testing

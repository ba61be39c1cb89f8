// What a synth node's data names besides its settings: up to four audio files that
// become the user wavetables, and per oscillator a list of sample zones.
//
// Everything here runs on the compiling thread; the results are constant afterwards.
// File names resolve inside the project folder only (orvane::projectFilePath).
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/dsp/audio_file.h"
#include "engine/modules/synth/wavetable.h"

namespace orvane::modules::synth {

// One sample zone: the key and velocity range it answers, how it is tuned and
// whether (and where) it loops.
struct Zone {
    std::shared_ptr<const dsp::AudioData> audio;
    int root = 60;  // note at which the sample sounds at its recorded pitch
    int lo = 0;     // key range, lo..hi
    int hi = 127;
    int loVel = 1;  // velocity range, loVel..hiVel
    int hiVel = 127;
    double tune = 0.0;  // semitones
    float gain = 1.0f;  // linear factor
    bool loop = false;
    // Frames of the audio. When the audio has at least two frames,
    // 0 <= loopStart <= frames - 2 and loopStart + 2 <= loopEnd <= frames, whether or
    // not the zone loops. A one-frame sound never loops: loopStart 0, loopEnd 1.
    double loopStart = 0.0;
    double loopEnd = 0.0;  // exclusive
};

// Reads a list of zone objects. `label` ("osc 2") begins every message: a list that is
// not a list fails with label + ": the samples must be a list", a zone without a text
// "file" with label + ", sample " + (m + 1) + ": needs a \"file\"", and a file that
// cannot be resolved or loaded with that zone label + ": " + the reason.
std::vector<Zone> loadZones(const nlohmann::json& list, const std::string& folder,
                            const std::string& label);

// The number at `key` of `object`, rounded (halves away from zero) and clamped into
// [min, max] before it becomes an int, so a number of any size is safe; `fallback`,
// unclamped, when the key is absent or its value is not a number (NaN counts as none).
int jsonInt(const nlohmann::json& object, const std::string& key, int fallback, int min, int max);

// The number at `key` of `object` as a double; `fallback` when the key is absent, is
// not a number, or is not finite.
double jsonNum(const nlohmann::json& object, const std::string& key, double fallback);

}  // namespace orvane::modules::synth

/*
 * Drives one synth module through a ModuleRunner while keeping a typed reference to the same
 * module, so tests can both render audio and look at voices. Two free helpers prepare input for
 * the synth's parts without a runner: a sample zone and a plain list of setting values.
 */
#include "engine/testing/synth_runner.h"

#include <stdexcept>
#include <utility>

#include "engine/modules/types.h"

namespace orvane::testing {
namespace {

const ModuleType& synthModuleType() {
    // Built on the first call and shared by later runners, so the returned reference stays valid.
    static const ModuleType type = modules::synthType();
    return type;
}

}  // namespace

// runner_ is declared before synth_, so the module exists when the reference is bound. A module of
// another class makes the cast throw std::bad_cast.
SynthRunner::SynthRunner(std::map<std::string, float> overrides, double rate)
    : runner_(synthModuleType(), std::move(overrides), rate),
      synth_(dynamic_cast<Synth&>(runner_.module())) {}

StereoSignal SynthRunner::run(int frames) {
    const auto n = static_cast<size_t>(frames);
    // The input is silence; its length sets how many frames are rendered.
    return runner_.process(StereoSignal{std::vector<float>(n), std::vector<float>(n)});
}

int SynthRunner::activeVoices() const {
    int count = 0;
    for (int i = 0; i < Synth::kVoices; ++i) count += synth_.voice(i).active ? 1 : 0;
    return count;
}

modules::synth::Zone makeZone(std::vector<float> left, double fileRate, bool loop) {
    auto audio = std::make_shared<dsp::AudioData>();
    audio->sampleRate = fileRate;
    audio->left = std::move(left);
    modules::synth::Zone zone;
    zone.loop = loop;
    zone.loopStart = 0.0;
    // Read the length from audio, since `left` was moved from above, and before audio itself is
    // moved into the zone.
    zone.loopEnd = static_cast<double>(audio->left.size());
    zone.audio = std::move(audio);
    return zone;
}

std::vector<float> synthValues(const std::map<std::string, float>& overrides) {
    const std::vector<ParamDesc>& params = Synth::built().params;
    std::vector<float> values;
    for (const ParamDesc& p : params) values.push_back(p.defaultValue);
    // Values keep the order of params, so an override is stored at the position where its name is
    // found; an unknown name throws.
    for (const auto& [name, value] : overrides) {
        size_t i = 0;
        while (i < params.size() && params[i].name != name) ++i;
        if (i == params.size())
            throw std::invalid_argument("the synth has no setting '" + name + "'");
        values[i] = value;
    }
    return values;
}

}  // namespace orvane::testing

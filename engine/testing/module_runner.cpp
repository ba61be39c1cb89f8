/*
 * Takes a single module through creation, settings, prepare and processing without an engine. The
 * constructor does all the setup, so set and process can be called straight away, and successive
 * process calls continue on the same module.
 */
#include "engine/testing/module_runner.h"

#include <algorithm>
#include <stdexcept>

namespace orvane::testing {

ModuleRunner::ModuleRunner(const ModuleType& type, std::map<std::string, float> overrides,
                           double sampleRate)
    : type_(type), module_(type.create()) {
    // Only the exception matters here; the index is dropped. Checking first means no setting is
    // sent when a name is wrong.
    for (const auto& entry : overrides) paramIndex(entry.first);  // rejects unknown names
    for (size_t i = 0; i < type.params.size(); ++i) {
        const ParamDesc& p = type.params[i];
        const auto found = overrides.find(p.name);
        module_->setParam(static_cast<int>(i),
                          found != overrides.end() ? found->second : p.defaultValue);
    }
    module_->prepare(sampleRate, kRunFrames);
    // Read once after prepare, so latency() does not follow a later change in the module.
    latency_ = module_->latencySamples();
}

int ModuleRunner::paramIndex(const std::string& name) const {
    for (size_t i = 0; i < type_.params.size(); ++i)
        if (type_.params[i].name == name) return static_cast<int>(i);
    throw std::invalid_argument("module type '" + type_.name + "' has no setting '" + name + "'");
}

void ModuleRunner::set(const std::string& name, float value) {
    module_->setParam(paramIndex(name), value);
}

StereoSignal ModuleRunner::process(const StereoSignal& in) {
    // The shorter channel sets the length.
    const size_t total = std::min(in.left.size(), in.right.size());
    StereoSignal out{std::vector<float>(total), std::vector<float>(total)};
    // 100 samples go in as runs of 32, 32, 32 and 4.
    for (size_t start = 0; start < total; start += kRunFrames) {
        const int frames = static_cast<int>(std::min<size_t>(kRunFrames, total - start));
        const float* inPair[2] = {in.left.data() + start, in.right.data() + start};
        float* outPair[2] = {out.left.data() + start, out.right.data() + start};
        // Only port 0 is marked as connected.
        PortInputs ports;
        ports.ports[0] = inPair;
        ports.connected[0] = true;
        module_->process(ports, outPair, frames);
    }
    return out;
}

std::vector<float> ModuleRunner::processMono(const std::vector<float>& in) {
    return process(StereoSignal{in, in}).left;
}

}  // namespace orvane::testing

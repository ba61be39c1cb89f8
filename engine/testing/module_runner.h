// Runs one module the way the engine does, for module tests: created from its
// type, every setting sent in index order (its default unless overridden by
// name), prepared with runs of 32 frames, then fed audio in runs of 32.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/module.h"

namespace orvane::testing {

struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;
};

class ModuleRunner {
public:
    static constexpr int kRunFrames = 32;

    // Throws std::invalid_argument when an override names no setting of the type.
    explicit ModuleRunner(const ModuleType& type, std::map<std::string, float> overrides = {},
                          double sampleRate = 48000.0);

    Module& module() { return *module_; }
    int latency() const { return latency_; }

    // Index of the setting of that name; throws std::invalid_argument when there is none.
    int paramIndex(const std::string& name) const;
    // setParam by setting name.
    void set(const std::string& name, float value);

    // Processes the input in runs of at most 32 frames (the last one shorter).
    StereoSignal process(const StereoSignal& in);
    // The same signal on both channels; returns the left output.
    std::vector<float> processMono(const std::vector<float>& in);

private:
    ModuleType type_;
    std::unique_ptr<Module> module_;
    int latency_ = 0;
};

}  // namespace orvane::testing

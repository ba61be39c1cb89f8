// The module interface shared by the engine, the built-in modules and module packs.
//
// This header is also the binary interface of module packs: the order of the
// virtual operations, their signatures and PortInputs never change, and every
// default behaviour is defined inline here so that a pack library needs no
// engine symbol.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace orvane {

// The input of one module run: per input port, a (left, right) pair of channel
// pointers and whether any connection feeds the port. Modules only read them.
struct PortInputs {
    const float* const* ports[4] = {nullptr, nullptr, nullptr, nullptr};
    bool connected[4] = {false, false, false, false};
};

class Module {
public:
    virtual ~Module() = default;

    virtual void prepare(double sampleRate, int maxFrames) = 0;
    virtual void reset() {}
    virtual int latencySamples() const { return 0; }
    virtual void setParam(int index, float value) = 0;
    virtual void setTempo(double bpm) { (void)bpm; }
    virtual void setPosition(double beats, bool playing) { (void)beats, (void)playing; }
    // `out` points at two channel pointers (left, right).
    virtual void process(const PortInputs& in, float* const* out, int frames) = 0;
    // `outs[i]` is the (left, right) pair of output i; the base writes output 0 only.
    virtual void processOutputs(const PortInputs& in, float* const* const* outs, int outputCount,
                                int frames) {
        (void)outputCount;
        process(in, outs[0], frames);
    }
    virtual float control() const { return 0.0f; }
    virtual float meter(int index) const {
        (void)index;
        return 0.0f;
    }
    virtual void configure(const nlohmann::json& data, const std::string& projectDir) {
        (void)data, (void)projectDir;
    }
    virtual void noteOn(int note, float velocity, int offset) {
        (void)note, (void)velocity, (void)offset;
    }
    virtual void noteOff(int note, int offset) { (void)note, (void)offset; }
    virtual void pitchBend(float bend) { (void)bend; }
    virtual void modWheel(float amount) { (void)amount; }
    virtual void allNotesOff() {}
};

// One setting of a module type.
struct ParamDesc {
    std::string name;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    std::vector<std::string> choices;
    bool fixed = false;
    std::string unit;
};

// One module type: ports, settings, meters and the factory.
struct ModuleType {
    std::string name;
    std::string description;
    std::vector<std::string> inputs{"in"};
    std::vector<std::string> outputs;
    bool instrument = false;
    bool modulator = false;
    std::vector<ParamDesc> params;
    std::vector<std::string> meters;
    std::function<std::unique_ptr<Module>()> create;
};

// The fifteen module types, in their fixed order.
const std::vector<ModuleType>& moduleTypes();
// The registered type of that exact name, or null.
const ModuleType* findModuleType(const std::string& name);
// The pass-through placeholder for a pack-provided type that no pack provides.
std::unique_ptr<Module> makeUnavailable();

}  // namespace orvane

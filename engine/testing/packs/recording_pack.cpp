// The "recording" test pack (see recording_pack.h). Built twice under two file
// names, to show that a second library with the same pack name is not registered.
#include "engine/testing/packs/recording_pack.h"

namespace {

using orvane::Module;
using orvane::PortInputs;

orvane::testing::RecordingConvolution& convolution() {
    static orvane::testing::RecordingConvolution service;
    return service;
}

// Port 0 into `out`, scaled; silence when the port is not connected.
void scaled(const PortInputs& in, float* const* out, int frames, float gain) {
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            out[c][i] = (in.connected[0] && in.ports[0]) ? in.ports[0][c][i] * gain : 0.0f;
}

class Halver final : public Module {
public:
    void prepare(double, int) override {}
    void setParam(int, float) override {}
    void process(const PortInputs& in, float* const* out, int frames) override {
        scaled(in, out, frames, 0.5f);
    }
};

// low = input, mid = -input, high = input / 4.
class ThreeWay final : public Module {
public:
    void prepare(double, int) override {}
    void setParam(int, float) override {}
    void process(const PortInputs& in, float* const* out, int frames) override {
        scaled(in, out, frames, 1.0f);
    }
    void processOutputs(const PortInputs& in, float* const* const* outs, int outputCount,
                        int frames) override {
        const float gains[3] = {1.0f, -1.0f, 0.25f};
        for (int o = 0; o < outputCount && o < 3; ++o) scaled(in, outs[o], frames, gains[o]);
    }
};

Module* createHalver() { return new Halver; }
Module* createThreeWay() { return new ThreeWay; }

void init(const orvane::PackHost* host) {
    auto& record = convolution().record;
    ++record.inits;
    record.hostAbi = host->abi;
    record.initFoundItself = host->service("convolution") == &convolution();
}

}  // namespace

extern "C" const orvane::PackManifest* orvane_pack_manifest() {
    static const orvane::PackModuleEntry modules[] = {{"chorus", &createHalver},
                                                      {"split", &createThreeWay}};
    static const orvane::PackServiceEntry services[] = {
        {"convolution", static_cast<orvane::modules::ConvolutionService*>(&convolution())}};
    static const orvane::PackManifest manifest = {
        "898378978c23a3cc", "recording", &init, 2, modules, 1, services};
    return &manifest;
}

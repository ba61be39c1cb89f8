// The fixed list of module types and the pass-through placeholder module.
#include <algorithm>
#include <cstring>

#include "engine/core/module.h"
#include "engine/modules/types.h"

namespace orvane {
namespace {

// Stands in for a pack-provided type when no loaded pack provides it: a plain
// wire from input port 0 to the first output, silence on the others.
class Unavailable final : public Module {
public:
    void prepare(double, int) override {}
    void setParam(int, float) override {}

    void process(const PortInputs& in, float* const* out, int frames) override {
        if (frames < 1) return;
        const float* const* port = in.ports[0];
        for (int c = 0; c < 2; ++c) {
            const float* src = (in.connected[0] && port) ? port[c] : nullptr;
            if (src)
                std::memcpy(out[c], src, sizeof(float) * static_cast<size_t>(frames));
            else
                std::fill(out[c], out[c] + frames, 0.0f);
        }
    }

    void processOutputs(const PortInputs& in, float* const* const* outs, int outputCount,
                        int frames) override {
        if (frames < 1 || outputCount < 1) return;
        process(in, outs[0], frames);
        for (int o = 1; o < outputCount; ++o)
            for (int c = 0; c < 2; ++c) std::fill(outs[o][c], outs[o][c] + frames, 0.0f);
    }
};

}  // namespace

std::unique_ptr<Module> makeUnavailable() { return std::make_unique<Unavailable>(); }

const std::vector<ModuleType>& moduleTypes() {
    using namespace modules;
    static const std::vector<ModuleType> types = {
        gainType(),       mixType(),   widthType(),  filterType(), saturatorType(),
        compressorType(), delayType(), chorusType(), reverbType(), synthType(),
        modulatorType(),  splitType(), pitchType(),  ampType(),    dspType(),
    };
    return types;
}

const ModuleType* findModuleType(const std::string& name) {
    const auto& types = moduleTypes();
    auto it = std::find_if(types.begin(), types.end(),
                           [&](const ModuleType& t) { return t.name == name; });
    return it == types.end() ? nullptr : &*it;
}

}  // namespace orvane

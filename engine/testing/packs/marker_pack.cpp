// A test pack that provides one module type and one service, both carrying a
// number, so that tests can tell which of several packs answered. Built several
// times with PACK_NAME, TYPE_NAME and MARK.
#include <algorithm>

#include "engine/packs/packs.h"

namespace {

// Writes MARK to every sample of its output and reports it as its control value.
class Marker final : public orvane::Module {
public:
    void prepare(double, int) override {}
    void setParam(int, float) override {}
    void process(const orvane::PortInputs&, float* const* out, int frames) override {
        for (int c = 0; c < 2; ++c) std::fill(out[c], out[c] + std::max(frames, 0), float(MARK));
    }
    float control() const override { return float(MARK); }
};

orvane::Module* createMarker() { return new Marker; }

int* mark() {
    static int value = MARK;
    return &value;
}

}  // namespace

extern "C" const orvane::PackManifest* orvane_pack_manifest() {
    static const orvane::PackModuleEntry modules[] = {{TYPE_NAME, &createMarker}};
    static const orvane::PackServiceEntry services[] = {{TYPE_NAME ".mark", mark()}};
    static const orvane::PackManifest manifest = {
        "898378978c23a3cc", PACK_NAME, nullptr, 1, modules, 1, services};
    return &manifest;
}

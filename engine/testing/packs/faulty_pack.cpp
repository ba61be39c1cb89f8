// Test packs with faulty manifests, one per build: NULL_MANIFEST (the manifest
// function returns null), WRONG_ABI, NULL_ABI, NULL_NAME and SPARSE (null init,
// entries with null names or factories, a null list with a positive count).
#include <algorithm>

#include "engine/packs/packs.h"

namespace {

// Fills both channels with 7, so its output can be told from silence. The clamp turns a negative
// frame count into an empty range.
class Silence final : public orvane::Module {
public:
    void prepare(double, int) override {}
    void setParam(int, float) override {}
    void process(const orvane::PortInputs&, float* const* out, int frames) override {
        for (int c = 0; c < 2; ++c) std::fill(out[c], out[c] + std::max(frames, 0), 7.0f);
    }
};

orvane::Module* createSilence() { return new Silence; }
// Unlike a null factory pointer, this one can be called but yields no module.
orvane::Module* createNothing() { return nullptr; }

// The function-local static is initialised on first use, which happens while kServices is being
// built.
int* service() {
    static int value = 7;
    return &value;
}

// Only the last entry has both a name and a factory that returns a module.
const orvane::PackModuleEntry kModules[] = {
    {nullptr, &createSilence},
    {"faulty.nullFactory", nullptr},
    {"faulty.nullModule", &createNothing},
    {"faulty.good", &createSilence},
};
const orvane::PackServiceEntry kServices[] = {{nullptr, service()}, {"faulty.service", service()}};

}  // namespace

extern "C" const orvane::PackManifest* orvane_pack_manifest() {
#if defined(NULL_MANIFEST)
    return nullptr;
#elif defined(WRONG_ABI)
    // The tag differs from the one in the NULL_NAME and SPARSE builds; the lists are the usual
    // ones.
    static const orvane::PackManifest m = {"0123456789abcdef", "ancient", nullptr,  4,
                                           kModules,           2,         kServices};
    return &m;
#elif defined(NULL_ABI)
    static const orvane::PackManifest m = {nullptr, "nameless-abi", nullptr, 4, kModules,
                                           2,       kServices};
    return &m;
#elif defined(NULL_NAME)
    // Carries the same tag as SPARSE, so only the name is missing at the top level.
    static const orvane::PackManifest m = {"898378978c23a3cc", nullptr, nullptr,  4,
                                           kModules,           2,       kServices};
    return &m;
#elif defined(SPARSE)
    // The services count stays at 2 although the list is null, so the count alone does not show
    // that there are entries to read.
    static const orvane::PackManifest m = {"898378978c23a3cc", "sparse", nullptr, 4,
                                           kModules,           2,        nullptr};
    return &m;
#else
#error "choose the manifest fault"
#endif
}

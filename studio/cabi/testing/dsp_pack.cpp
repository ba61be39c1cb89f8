// A test pack that offers the "dsp" service: nothing to report for empty
// source, a message naming the source otherwise, and an exception for the
// source "throw", so that tests see each kind of answer cross the C interface.
#include <stdexcept>

#include "engine/packs/packs.h"
#include "studio/cabi/dsp_service.h"

namespace {

class Checker final : public orvane::modules::DspService {
public:
    std::string check(const std::string& source) override {
        if (source.empty()) return {};
        if (source == "throw") throw std::runtime_error("checker failed");
        return "unknown word '" + source + "'";
    }
};

}  // namespace

extern "C" const orvane::PackManifest* orvane_pack_manifest() {
    static Checker checker;
    static const orvane::PackServiceEntry services[] = {{"dsp", &checker}};
    static const orvane::PackManifest manifest = {
        "898378978c23a3cc", "dsp-check", nullptr, 0, nullptr, 1, services};
    return &manifest;
}

/*
 * Copies from the engine's parameter list what clamping and id lookup need, one entry per
 * parameter in list order.
 */
#include "plugin/params/param_values.h"

#include "plugin/clap/clap_abi.h"
#include "plugin/clap/param_ids.h"

namespace orvane::plugin {

void ParamValues::rebuild() {
    const auto& parameters = engine_.parameters();
    ranges_.clear();
    clapIds_.clear();
    for (const ParameterSpec& p : parameters) {
        // Labels make a parameter stepped, so `admit` rounds it: with min 0 and max 2, 1.6 becomes
        // 2.
        ranges_.push_back({p.min, p.max, !p.labels.empty()});
        clapIds_.push_back(clapParamId(p.id));
    }
    signature_ = paramSignature(parameters);
}

std::uint32_t ParamValues::clapId(int index) const {
    return index >= 0 && static_cast<size_t>(index) < clapIds_.size()
               ? clapIds_[static_cast<size_t>(index)]
               : kClapInvalidId;
}

}  // namespace orvane::plugin

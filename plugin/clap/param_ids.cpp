/*
 * Derives a host-side number from each parameter's text id and a text fingerprint of a whole
 * parameter list.
 */
#include "plugin/clap/param_ids.h"

#include "plugin/clap/clap_abi.h"

namespace orvane::plugin {

std::uint32_t clapParamId(const std::string& id) {
    std::uint32_t hash = 0x811c9dc5u;
    for (char c : id) {
        // Where char is signed, 0xC3 would otherwise widen to 0xFFFFFFC3 and flip the upper 24
        // bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x01000193u;
    }
    return hash == kClapInvalidId ? 1u : hash;
}

std::string paramSignature(const std::vector<ParameterSpec>& parameters) {
    std::string signature;
    for (const ParameterSpec& p : parameters)
        signature += p.id + "|" + p.name + "|" + std::to_string(p.min) + "|" +
                     std::to_string(p.max) + "|" + std::to_string(p.labels.size()) + ";";
    return signature;
}

}  // namespace orvane::plugin

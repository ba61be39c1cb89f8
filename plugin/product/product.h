// The product: the project a shell carries and the one plug-in descriptor
// made from it. One per process once the entry's init has succeeded; never
// changed afterwards, so every plug-in instance reads it without locks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/module.h"
#include "engine/project/project.h"
#include "plugin/clap/clap_abi.h"

namespace orvane::plugin {

struct Product {
    Project project;
    std::string id, name, vendor, url, version, description;
    std::vector<const char*> features;  // static texts, ending with null
    ClapPluginDescriptor descriptor{};
    bool instrument = false;
    bool hasSidechain = false;

    Product() = default;
    // The descriptor points into the product itself.
    Product(const Product&) = delete;
    Product& operator=(const Product&) = delete;
};

using ModuleTypeLookup = std::function<const ModuleType*(const std::string&)>;

// Builds the product of a loaded project: descriptor strings, the instrument and
// sidechain flags and the feature list ("instrument" + "sampler" when every
// instrument node is a "sampler", else "synthesizer"; or "audio-effect"; then
// "stereo"). `lookup` finds module types (the registry in the shell).
std::unique_ptr<Product> makeProduct(Project project, const ModuleTypeLookup& lookup);

}  // namespace orvane::plugin

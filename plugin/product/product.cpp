/*
 * Turns a loaded project into the one plug-in descriptor a host sees. The project is moved in
 * first, then its texts are copied and the flags and features derived from its nodes. The
 * descriptor is filled last because it holds raw pointers into those strings and the feature
 * vector; changing them afterwards could leave it dangling.
 */
#include "plugin/product/product.h"

namespace orvane::plugin {

std::unique_ptr<Product> makeProduct(Project project, const ModuleTypeLookup& lookup) {
    auto product = std::make_unique<Product>();
    product->project = std::move(project);
    // Refers to the stored project, because the parameter has been moved from.
    const ProductInfo& info = product->project.product;
    product->id = info.id;
    product->name = info.name;
    product->vendor = info.vendor;
    product->url = info.url;
    product->version = info.version;
    product->description = info.description;

    for (const NodeSpec& node : product->project.nodes)
        if (node.type == "sidechain") product->hasSidechain = true;

    bool sampler = false, otherInstrument = false;
    for (const NodeSpec& node : product->project.nodes) {
        // An empty lookup or an unknown type makes the node no instrument; it is not an error.
        const ModuleType* type = lookup ? lookup(node.type) : nullptr;
        if (!type || !type->instrument) continue;
        product->instrument = true;
        (node.type == "sampler" ? sampler : otherInstrument) = true;
    }
    if (product->instrument)
        product->features = {"instrument", sampler && !otherInstrument ? "sampler" : "synthesizer",
                             "stereo", nullptr};
    else
        product->features = {"audio-effect", "stereo", nullptr};

    ClapPluginDescriptor& d = product->descriptor;
    d.clapVersion = kClapVersion;
    d.id = product->id.c_str();
    d.name = product->name.c_str();
    d.vendor = product->vendor.c_str();
    d.url = product->url.c_str();
    d.manualUrl = "";
    d.supportUrl = "";
    d.version = product->version.c_str();
    d.description = product->description.c_str();
    d.features = product->features.data();
    return product;
}

}  // namespace orvane::plugin

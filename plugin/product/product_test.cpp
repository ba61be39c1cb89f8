/*
 * Checks the product made from projects that are built in memory out of a list of node types, with
 * a small type table in place of the registry. One test runs node combinations through it and
 * compares the feature list and both flags. The other compares the descriptor's texts and shows
 * that its id points into the product, which therefore has to outlive any use of the descriptor.
 */
#include "plugin/product/product.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvane::plugin {
namespace {

// Module types by name for the feature rule; "sampler" has no built-in type,
// so the table stands in for a pack that would provide one.
const ModuleType* lookup(const std::string& name) {
    // Static, so the pointers handed out stay valid after the call; the map is built once and not
    // changed again.
    static const std::map<std::string, ModuleType> types = [] {
        std::map<std::string, ModuleType> t;
        t["synth"].instrument = true;
        t["sampler"].instrument = true;
        t["gain"].instrument = false;
        return t;
    }();
    auto it = types.find(name);
    // Names outside the table, such as "input" or "nope", give null, which the product treats as
    // no instrument.
    return it == types.end() ? nullptr : &it->second;
}

Project projectOf(const std::vector<std::string>& nodeTypes) {
    // The version is left alone, so the "0.1.0" that the descriptor test expects is the project's
    // default.
    Project p;
    p.product.id = "com.example.p";
    p.product.name = "P";
    p.product.vendor = "V";
    p.product.url = "https://example.com";
    p.product.description = "D";
    // The index makes the ids differ (n0, n1) even when a type repeats, as with two samplers.
    for (size_t i = 0; i < nodeTypes.size(); ++i)
        p.nodes.push_back({"n" + std::to_string(i), nodeTypes[i]});
    return p;
}

std::vector<std::string> featuresOf(const Product& product) {
    std::vector<std::string> out;
    // The list carries no count: its end is the null entry, and without that this loop would run
    // past the array.
    for (const char* const* f = product.descriptor.features; *f; ++f) out.emplace_back(*f);
    return out;
}

TEST(ProductFeatures, FollowTheInstrumentNodes) {
    using Features = std::vector<std::string>;
    struct Case {
        const char* why;
        std::vector<std::string> nodes;
        Features features;
        bool instrument;
        bool sidechain;
    };
    // One instrument other than a sampler is enough for "synthesizer", whatever stands beside it.
    // A sidechain sets its own flag and leaves the features as they are.
    const Case cases[] = {
        {"effect", {"input", "gain", "output"}, {"audio-effect", "stereo"}, false, false},
        {"unknown types are no instruments",
         {"input", "nope", "output"},
         {"audio-effect", "stereo"},
         false,
         false},
        {"synth",
         {"synth", "gain", "output"},
         {"instrument", "synthesizer", "stereo"},
         true,
         false},
        {"only samplers",
         {"sampler", "sampler", "output"},
         {"instrument", "sampler", "stereo"},
         true,
         false},
        {"sampler beside synth",
         {"sampler", "synth", "output"},
         {"instrument", "synthesizer", "stereo"},
         true,
         false},
        {"effect with sidechain",
         {"input", "sidechain", "gain", "output"},
         {"audio-effect", "stereo"},
         false,
         true},
        {"instrument with sidechain",
         {"sidechain", "synth", "output"},
         {"instrument", "synthesizer", "stereo"},
         true,
         true},
    };
    for (const Case& c : cases) {
        auto product = makeProduct(projectOf(c.nodes), &lookup);
        EXPECT_EQ(featuresOf(*product), c.features) << c.why;
        EXPECT_EQ(product->instrument, c.instrument) << c.why;
        EXPECT_EQ(product->hasSidechain, c.sidechain) << c.why;
    }
}

TEST(ProductDescriptor, PointsAtTheProductsOwnCopies) {
    auto product = makeProduct(projectOf({"gain"}), &lookup);
    const ClapPluginDescriptor& d = product->descriptor;
    EXPECT_EQ(d.clapVersion.major, 1u);
    EXPECT_EQ(d.clapVersion.minor, 2u);
    EXPECT_EQ(d.clapVersion.revision, 10u);
    EXPECT_STREQ(d.id, "com.example.p");
    EXPECT_STREQ(d.name, "P");
    EXPECT_STREQ(d.vendor, "V");
    EXPECT_STREQ(d.url, "https://example.com");
    EXPECT_STREQ(d.version, "0.1.0");
    EXPECT_STREQ(d.description, "D");
    ASSERT_NE(d.manualUrl, nullptr);
    ASSERT_NE(d.supportUrl, nullptr);
    EXPECT_STREQ(d.manualUrl, "");
    EXPECT_STREQ(d.supportUrl, "");
    // Compares addresses, not text: an equal string stored elsewhere would pass the checks above
    // but fail here.
    EXPECT_EQ(d.id, product->id.c_str());
}

}  // namespace
}  // namespace orvane::plugin

/*
 * Pins the numeric ids and the signature text to exact values, so a change to the hash or to the
 * signature format fails here. The hash tests use known FNV-1a results and one id that lands on
 * the reserved value. The signature tests build on param() and then alter one field at a time.
 */
#include "plugin/clap/param_ids.h"

#include <gtest/gtest.h>

namespace orvane::plugin {
namespace {

TEST(ClapParamId, IsFnv1aOfTheIdBytes) {
    EXPECT_EQ(clapParamId(""), 0x811c9dc5u);  // the offset basis
    EXPECT_EQ(clapParamId("a"), 0xe40c292cu);
    EXPECT_EQ(clapParamId("foobar"), 0xbf9cf968u);
    // Bytes are taken unsigned: "é" differs from a sign-extended hash.
    EXPECT_EQ(clapParamId("\xC3\xA9"), ((0x811c9dc5u ^ 0xC3u) * 0x01000193u ^ 0xA9u) * 0x01000193u);
}

TEST(ClapParamId, TheInvalidIdBecomesOne) {
    // "23koe7a" hashes to 0xFFFFFFFF, the id hosts read as "no parameter".
    EXPECT_EQ(clapParamId("23koe7a"), 1u);
}

// A parameter with no labels, so its signature ends in "|0;".
ParameterSpec param(const std::string& id) {
    ParameterSpec p;
    p.id = id;
    p.name = "Gain";
    p.min = -24;
    p.max = 12;
    p.defaultValue = 0;
    return p;
}

TEST(ParamSignature, HoldsIdNameRangeAndLabelCount) {
    ParameterSpec p = param("gain");
    p.labels = {"a", "b"};
    // Entries follow list order, and each ends in its own semicolon.
    EXPECT_EQ(paramSignature({p, param("x")}),
              "gain|Gain|-24.000000|12.000000|2;x|Gain|-24.000000|12.000000|0;");
    EXPECT_EQ(paramSignature({}), "");
}

TEST(ParamSignature, ChangesOnlyWithWhatTheHostSees) {
    const std::string base = paramSignature({param("gain")});
    // Each case alters a fresh copy through a captureless lambda, which converts to the plain
    // function pointer; changes tells whether the signature must then differ from base.
    struct Case {
        const char* why;
        void (*change)(ParameterSpec&);
        bool changes;
    };
    const Case cases[] = {
        {"default", [](ParameterSpec& p) { p.defaultValue = 3; }, false},
        {"unit", [](ParameterSpec& p) { p.unit = "dB"; }, false},
        {"decimals", [](ParameterSpec& p) { p.decimals = 0; }, false},
        {"binding", [](ParameterSpec& p) { p.targets.push_back({}); }, false},
        {"name", [](ParameterSpec& p) { p.name = "Level"; }, true},
        {"minimum", [](ParameterSpec& p) { p.min = -48; }, true},
        {"maximum", [](ParameterSpec& p) { p.max = 6; }, true},
        {"label count",
         [](ParameterSpec& p) {
             // The base has no labels, so the count goes from 0 to 2; the label texts themselves
             // are not part of the signature.
             p.labels = {"x", "y"};
         },
         true},
    };
    for (const Case& c : cases) {
        ParameterSpec p = param("gain");
        c.change(p);
        EXPECT_EQ(paramSignature({p}) != base, c.changes) << c.why;
    }
}

}  // namespace
}  // namespace orvane::plugin

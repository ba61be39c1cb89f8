/*
 * Checks the JSON text of ov_modules_json, first entry by entry against orvane::moduleTypes(), the
 * registry it is built from, then against literal fragments that pin how numbers, lists and flags
 * are written. Both tests fetch the text through catalogueText, which also releases the C string.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/module.h"
#include "studio/cabi/orvane_cabi.h"

namespace {

// Copies the text before freeing it, so the tests hold nothing owned by the C interface. A null
// result is recorded as a failure without ending the test: the copy is then empty, and
// ov_string_free accepts the null.
std::string catalogueText() {
    char* text = ov_modules_json();
    EXPECT_NE(text, nullptr);
    std::string copy = text ? text : "";
    ov_string_free(text);
    return copy;
}

// Object keys in the order the text has them.
std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(ModuleCatalogue, DescribesTheRegistryInOrder) {
    const std::string text = catalogueText();
    EXPECT_EQ(text, catalogueText()) << "two calls give the same bytes";
    // With start position 0, rfind can match only at index 0, which makes this a prefix test.
    EXPECT_EQ(text.rfind(R"([{"description":")", 0), 0u) << "compact, keys ascending";
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // Plain nlohmann::json would sort the keys while parsing, and keysOf could then no longer
    // detect a wrong order in the text.
    const auto catalogue = nlohmann::ordered_json::parse(text);
    const std::vector<orvane::ModuleType>& types = orvane::moduleTypes();
    // Ends the test on a size mismatch, because the loop below uses positions in types to index
    // the catalogue.
    ASSERT_EQ(catalogue.size(), types.size());
    const std::vector<std::string> moduleKeys = {"description", "inputs",  "instrument", "meters",
                                                 "modulator",   "outputs", "params",     "type"};
    const std::vector<std::string> settingKeys = {"choices", "default",    "max", "min",
                                                  "name",    "structural", "unit"};
    for (size_t i = 0; i < types.size(); ++i) {
        const orvane::ModuleType& t = types[i];
        const auto& m = catalogue[i];
        EXPECT_EQ(keysOf(m), moduleKeys) << t.name;
        EXPECT_EQ(m["type"], t.name);
        EXPECT_EQ(m["description"], t.description);
        EXPECT_EQ(m["inputs"], t.inputs) << t.name;
        EXPECT_EQ(m["outputs"], t.outputs) << t.name;
        EXPECT_EQ(m["meters"], t.meters) << t.name;
        EXPECT_EQ(m["instrument"], t.instrument) << t.name;
        EXPECT_EQ(m["modulator"], t.modulator) << t.name;
        ASSERT_EQ(m["params"].size(), t.params.size()) << t.name;
        for (size_t k = 0; k < t.params.size(); ++k) {
            const orvane::ParamDesc& p = t.params[k];
            const auto& s = m["params"][k];
            EXPECT_EQ(keysOf(s), settingKeys) << t.name << "." << p.name;
            EXPECT_EQ(s["name"], p.name);
            // The registry's float is widened just as the writer does it, so exact equality holds:
            // 0.1f is 0.10000000149011612 on both sides.
            EXPECT_EQ(s["min"].get<double>(), static_cast<double>(p.min)) << p.name;
            EXPECT_EQ(s["max"].get<double>(), static_cast<double>(p.max)) << p.name;
            EXPECT_EQ(s["default"].get<double>(), static_cast<double>(p.defaultValue)) << p.name;
            EXPECT_EQ(s["choices"], p.choices) << p.name;
            EXPECT_EQ(s["structural"], p.fixed) << p.name;
            EXPECT_EQ(s["unit"], p.unit) << p.name;
        }
    }
}

TEST(ModuleCatalogue, WritesTheFixedForms) {
    const std::string text = catalogueText();
    // A float minimum of 0.1 widened to a double, whole numbers with ".0".
    EXPECT_NE(text.find(R"({"choices":[],"default":0.7070000171661377,"max":18.0,)"
                        R"("min":0.10000000149011612,"name":"q","structural":false,"unit":""})"),
              std::string::npos);
    EXPECT_NE(text.find(R"({"choices":[],"default":1.0,"max":1.0,"min":0.0,"name":"mix",)"
                        R"("structural":false,"unit":""})"),
              std::string::npos);
    EXPECT_NE(text.find(R"({"choices":["off","on"],"default":0.0,"max":1.0,"min":0.0,)"
                        R"("name":"invert","structural":false,"unit":""})"),
              std::string::npos);

    const auto catalogue = nlohmann::json::parse(text);
    std::vector<std::string> names;
    for (const auto& m : catalogue) {
        names.push_back(m["type"]);
        if (m["type"] == "synth") {
            EXPECT_TRUE(m["instrument"].get<bool>());
            EXPECT_TRUE(m["inputs"].is_array() && m["inputs"].empty());
        }
    }
    // Still demands an instrument without inputs when no module is named "synth" and the checks in
    // the loop above never run. The two keys are neighbours because keys are written in ascending
    // order.
    EXPECT_NE(text.find(R"("inputs":[],"instrument":true)"), std::string::npos);
    for (const char* packType : {"chorus", "split", "pitch", "amp", "dsp"})
        EXPECT_NE(std::find(names.begin(), names.end(), packType), names.end())
            << packType << " is listed without its pack";
}

}  // namespace

// Saved state of the built shell through the test host: the exact text,
// streams that move a few bytes per call, and the failure cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "plugin/clap/param_ids.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/shell_fixture.h"

namespace orvane::plugin::testing {
namespace {

// The saved form has no spaces, its keys are in alphabetical order and whole numbers keep their
// ".0". The two literals join into one string without a line break.
const std::string kDefaults =
    R"({"orvane":1,"params":{"bass":2.0,"mix":100.0,"volume":-6.0,"width":150.0},)"
    R"("product":"com.orvane.examples.widener"})";

// The plug-in is created but not activated: saving, loading and reading parameters must work
// without a running engine.
class ShellState : public ShellFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(exampleClap("effect"))) << host.error();
        ASSERT_TRUE(host.createPlugin());
    }
    double value(const char* id) {
        double v = -1;
        host.extension<ClapPluginParams>("clap.params")
            ->getValue(host.plugin(), clapParamId(id), &v);
        return v;
    }
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    std::string saved() {
        std::string text;
        EXPECT_TRUE(host.saveState(text));
        return text;
    }
    TestHost host;
};

// The stream takes at most 10 bytes and then 1 byte per call, so the plug-in has to go on writing
// from where the last call stopped. Equal text shows that no piece is lost or written twice.
TEST_F(ShellState, SavesTheExactCompactText) {
    EXPECT_EQ(saved(), kDefaults);
    std::string text;
    ASSERT_TRUE(host.saveState(text, 10));
    EXPECT_EQ(text, kDefaults);
    ASSERT_TRUE(host.saveState(text, 1));
    EXPECT_EQ(text, kDefaults);
}

// A write that returns 0 makes no progress; the save must give up and report failure, not try
// again for ever.
TEST_F(ShellState, SaveFailsWhenTheStreamTakesNothing) {
    std::string text;
    EXPECT_FALSE(host.saveState(text, 0));
}

// Three bytes per read cut keys and numbers apart, so the text has to be collected before it is
// parsed. The state also omits "orvane", "product" and "mix": the first two are not required and
// "mix" reads as its default. The integer 80 is saved again as 80.0.
TEST_F(ShellState, LoadsThroughAStreamOfThreeBytesPerRead) {
    ASSERT_TRUE(host.loadState(R"({"params":{"volume":-12.5,"width":80,"bass":1}})", 3));
    EXPECT_EQ(value("volume"), -12.5);
    EXPECT_EQ(value("width"), 80.0);
    EXPECT_EQ(value("bass"), 1.0);
    EXPECT_EQ(value("mix"), 100.0);
    EXPECT_EQ(saved(),
              R"({"orvane":1,"params":{"bass":1.0,"mix":100.0,"volume":-12.5,"width":80.0},)"
              R"("product":"com.orvane.examples.widener"})");
}

TEST_F(ShellState, ValuesAreClampedAndWrongKindsIgnored) {
    // Four cases in one load: a number above the range, a number inside a string, a boolean, and a
    // key that names no parameter. Only the first is used, cut to the maximum; the others leave
    // the defaults and do not make the load fail.
    ASSERT_TRUE(host.loadState(R"({"params":{"mix":500,"volume":"0.5","width":true,"gone":3}})"));
    EXPECT_EQ(value("mix"), 100.0);
    EXPECT_EQ(value("volume"), -6.0);
    EXPECT_EQ(value("width"), 150.0);
    ASSERT_TRUE(host.loadState(R"({"params":{"mix":-5.0}})"));
    EXPECT_EQ(value("mix"), 0.0);
    // Empty "params": nothing changes, the load succeeds.
    ASSERT_TRUE(host.loadState(R"({"params":{}})"));
    EXPECT_EQ(value("mix"), 0.0);
    EXPECT_EQ(logText(), "");
}

// The preset entry is kept only if a preset with that name and that "user" flag exists; otherwise
// the parameter values load and the entry is dropped.
TEST_F(ShellState, APresetIsRestoredByNameAndKind) {
    ASSERT_TRUE(host.loadState(
        R"({"params":{"volume":-6,"width":200,"mix":100,"bass":3},"preset":{"name":"Extra Wide","user":false}})"));
    EXPECT_EQ(
        saved(),
        R"({"orvane":1,"params":{"bass":3.0,"mix":100.0,"volume":-6.0,"width":200.0},)"
        R"("preset":{"name":"Extra Wide","user":false},"product":"com.orvane.examples.widener"})");
    // A user preset of that name does not exist: no preset is current, even
    // though the values match the factory preset (a load restores the state
    // as it was saved and matches nothing).
    ASSERT_TRUE(host.loadState(
        R"({"params":{"volume":-6,"width":200,"mix":100,"bass":3},"preset":{"name":"Extra Wide","user":true}})"));
    // Searching for the bare word is enough, since no parameter id and no part of the product id
    // contains "preset".
    EXPECT_EQ(saved().find("preset"), std::string::npos);
    // Values of no preset: no current preset.
    ASSERT_TRUE(host.loadState(R"({"params":{"width":10},"preset":{"name":"Nope"}})"));
    EXPECT_EQ(saved().find("preset"), std::string::npos);
}

// Each row loads a damaged state and checks three things: the load reports failure, the log gains
// the expected line or nothing, and "mix" has the value that tells how far the load got.
TEST_F(ShellState, FailureTable) {
    struct Case {
        const char* why;
        std::string text;
        // Makes every read after the first return an error. With 5 bytes per read the row's text
        // needs several reads, so the error is met midway.
        bool failRead;
        std::string logStart;  // "" when nothing may be logged
        // Parameters are applied before the preset entry is read. Errors in the text or in
        // "params" therefore leave 100, while a bad preset entry fails only after "mix" has become
        // 5 or 6.
        double mixAfter;
    };
    // The expected text ends before the error number and details that the JSON library adds, so
    // the rows depend only on the kind of error.
    const std::string bad = "cannot read saved state: ";
    const Case cases[] = {
        {"read error", R"({"params":{"mix":5}})", true, "", 100.0},
        {"not JSON", "{\"params\":", false, bad + "[json.exception.parse_error", 100.0},
        {"comments are not JSON", "{/*c*/\"params\":{\"mix\":5}}", false,
         bad + "[json.exception.parse_error", 100.0},
        {"no params", R"({"orvane":1})", false, bad + "[json.exception.out_of_range", 100.0},
        {"not an object", "[1,2]", false, bad + "[json.exception.type_error", 100.0},
        {"preset name of the wrong kind", R"({"params":{"mix":5},"preset":{"name":3}})", false,
         bad + "[json.exception.type_error", 5.0},
        {"preset flag of the wrong kind",
         R"({"params":{"mix":6},"preset":{"name":"a","user":"yes"}})", false,
         bad + "[json.exception.type_error", 6.0},
    };
    for (const Case& c : cases) {
        // Brings "mix" back to a known value, as the last rows change it although their load
        // fails.
        ASSERT_TRUE(host.loadState(R"({"params":{"mix":100}})"));
        // The log grows over the whole test, so each row looks only at what was added after this
        // point.
        const size_t logBefore = logText().size();
        EXPECT_FALSE(host.loadState(c.text, 5, c.failRead)) << c.why;
        const std::string logged = logText().substr(logBefore);
        if (c.logStart.empty())
            EXPECT_EQ(logged, "") << c.why;
        else
            EXPECT_EQ(logged.rfind(c.logStart, 0), 0u) << c.why << ": " << logged;
        EXPECT_EQ(value("mix"), c.mixAfter) << c.why;
    }
}

TEST_F(ShellState, AStateLargerThanTheCapFailsClearly) {
    // The padding alone is 16 * 1048576 = 16777216 bytes, exactly the cap; the JSON around it
    // takes the state over. Reading 1 MiB at a time keeps this to 17 reads.
    std::string huge = R"({"params":{"mix":5},"pad":")" + std::string(16u << 20, 'x') + "\"}";
    EXPECT_FALSE(host.loadState(huge, 1 << 20));
    EXPECT_EQ(logText(), "cannot read saved state: the state is larger than 16 MiB\n");
    EXPECT_EQ(value("mix"), 100.0);
}

// The JSON library quotes the text it was reading in its error message, here about a mebibyte, so
// the shell has to shorten the message before logging it. The limit of 1000 bytes covers the whole
// line with its prefix.
TEST_F(ShellState, AnUnterminatedMebibyteStringAddsAtMostAKilobyteToTheLog) {
    const std::string state = R"({"params":{"mix":")" + std::string(1 << 20, 'x');
    EXPECT_FALSE(host.loadState(state, 1 << 16));
    const std::string logged = logText();
    EXPECT_EQ(logged.rfind("cannot read saved state: ", 0), 0u) << logged.substr(0, 200);
    EXPECT_LE(logged.size(), 1000u);
    EXPECT_EQ(value("mix"), 100.0);
}

TEST_F(ShellState, FactoryPresetsLoadThroughThePresetLoadExtension) {
    const auto* load = host.extension<ClapPluginPresetLoad>("clap.preset-load/2");
    ASSERT_NE(load, nullptr);
    // Hosts may ask under the final or the draft id; both must lead to the same table.
    EXPECT_EQ(host.extension<ClapPluginPresetLoad>("clap.preset-load.draft/2"), load);
    // Drops the calls made during creation, so the counts below belong to this one preset load.
    host.clearCalls();
    EXPECT_TRUE(load->fromLocation(host.plugin(), kClapPresetLocationPlugin, nullptr, "Subtle"));
    EXPECT_EQ(value("width"), 120.0);
    EXPECT_EQ(value("bass"), 2.0);  // not in the preset: its default
    EXPECT_EQ(host.count("rescan 1"), 1u);
    EXPECT_EQ(host.count("mark_dirty"), 1u);
    EXPECT_NE(saved().find(R"("preset":{"name":"Subtle","user":false})"), std::string::npos);
    // Preset names are compared with their case.
    EXPECT_FALSE(load->fromLocation(host.plugin(), kClapPresetLocationPlugin, nullptr, "subtle"));
}

// Host automation as fuzzing met it: values far outside the range, not a
// number, subnormal numbers, fractions on a stepped parameter, and values
// that equal a factory preset while none was chosen. Whatever comes in, the
// host reads back a value in range, and the saved state comes back byte for
// byte through a fresh instance.
TEST_F(ShellState, HostValuesStayInRangeAndTheStateRoundTrips) {
    struct Range {
        const char* id;
        double min, max;
        bool stepped;
    };
    const Range ranges[] = {{"volume", -24, 12, false},
                            {"width", 0, 200, false},
                            {"mix", 0, 100, false},
                            {"bass", 0, 3, true}};
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fixed seed makes each run of the test use the same numbers.
    std::mt19937 random(34);
    std::uniform_real_distribution<double> wide(-1e7, 1e7);
    const double fixed[] = {1e6, -1e6, inf, -inf, nan, 1e-310, -1e-310, 2.5, -0.0, 1e308};
    const auto* params = host.extension<ClapPluginParams>("clap.params");
    ASSERT_NE(params, nullptr);

    // Sends every value to all four parameters at time 0, so with several values the last one
    // stands. It uses flush, the CLAP call for parameter events outside processing, as the plug-in
    // is not active.
    auto sendAll = [&](const std::vector<double>& values) {
        InputEvents in;
        for (const Range& r : ranges)
            for (double v : values) in.add(paramEvent(0, clapParamId(r.id), v));
        OutputEvents out;
        params->flush(host.plugin(), in.list(), out.list());
        EXPECT_EQ(out.size(), 0u) << "host values are not echoed";
    };
    // Checks the range, then saves, replaces the plug-in with a new instance, loads the text there
    // and saves again. An ASSERT in here leaves only this lambda, not the test.
    auto roundTrip = [&](const std::string& why) {
        for (const Range& r : ranges) {
            const double v = value(r.id);
            // Written as two comparisons that must hold, so NaN fails as well: any comparison with
            // it is false.
            EXPECT_TRUE(v >= r.min && v <= r.max) << why << ": " << r.id << " = " << v;
            if (r.stepped) {
                EXPECT_EQ(v, std::round(v)) << why << ": " << r.id;
            }
        }
        const std::string first = saved();
        host.destroyPlugin();
        ASSERT_TRUE(host.createPlugin());
        ASSERT_TRUE(host.loadState(first)) << why;
        EXPECT_EQ(saved(), first) << why;
    };

    for (double v : fixed) {
        sendAll({v});
        roundTrip("value " + std::to_string(v));
    }
    for (int round = 0; round < 20; ++round) {
        // The middle value is at most 1e7 * 1e-300 = 1e-293 in size, close to zero but not zero.
        // Braces evaluate their elements from left to right, so the order of the random draws is
        // fixed.
        sendAll({wide(random), wide(random) * 1e-300, wide(random)});
        roundTrip("random round " + std::to_string(round));
    }
    // The values of "Extra Wide" while no preset was chosen: the state names
    // no preset, and neither does the state saved after loading it.
    sendAll({0.0});
    // Built by hand because sendAll gives all parameters the same values, while the preset needs a
    // different one for each.
    InputEvents in;
    for (auto [id, v] :
         {std::pair{"volume", -6.0}, {"width", 200.0}, {"mix", 100.0}, {"bass", 3.0}})
        in.add(paramEvent(0, clapParamId(id), v));
    OutputEvents out;
    params->flush(host.plugin(), in.list(), out.list());
    EXPECT_EQ(saved().find("preset"), std::string::npos);
    roundTrip("values of a factory preset");
    EXPECT_EQ(saved().find("preset"), std::string::npos);
    EXPECT_EQ(logText(), "");
}

}  // namespace
}  // namespace orvane::plugin::testing

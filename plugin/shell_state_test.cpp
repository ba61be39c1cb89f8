// Saved state of the built shell through the test host: the exact text,
// streams that move a few bytes per call, and the failure cases.
#include <gtest/gtest.h>

#include "plugin/param_ids.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/shell_fixture.h"

namespace orvane::plugin::testing {
namespace {

// What a plug-in nobody has touched saves, byte for byte. When a preset is current, its entry goes
// between "params" and "product", since the keys are sorted.
const std::string kDefaults =
    R"({"orvane":1,"params":{"bass":2.0,"mix":100.0,"volume":-6.0,"width":150.0},)"
    R"("product":"com.orvane.examples.widener"})";

// Loads the example effect and leaves it inactive; the tests reach it only through the state,
// parameter and preset extensions.
class ShellState : public ShellFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(exampleClap("effect"))) << host.error();
        ASSERT_TRUE(host.createPlugin());
    }
    // Starts from -1 and ignores the result of getValue, so a failed read shows up as an
    // unexpected value in the test that asked.
    double value(const char* id) {
        double v = -1;
        host.extension<ClapPluginParams>("clap.params")
            ->getValue(host.plugin(), clapParamId(id), &v);
        return v;
    }
    std::string saved() {
        std::string text;
        EXPECT_TRUE(host.saveState(text));
        return text;
    }
    TestHost host;
};

// The text must not depend on how the stream cuts it: the default piece size, 10 bytes and 1 byte
// per write all give the same result. saveState empties the string first, so nothing is left from
// the previous save.
TEST_F(ShellState, SavesTheExactCompactText) {
    EXPECT_EQ(saved(), kDefaults);
    std::string text;
    ASSERT_TRUE(host.saveState(text, 10));
    EXPECT_EQ(text, kDefaults);
    ASSERT_TRUE(host.saveState(text, 1));
    EXPECT_EQ(text, kDefaults);
}

// With a piece size of 0 each write reports 0 bytes taken; the plug-in has to end the save with
// false.
TEST_F(ShellState, SaveFailsWhenTheStreamTakesNothing) {
    std::string text;
    EXPECT_FALSE(host.saveState(text, 0));
}

// The reads deliver `{"p`, then `ara`, and so on, so no single read holds a complete key. "mix" is
// not in the text and reads as its default.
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

// An out-of-range number is moved to the nearest end of the range, so 500 becomes 100 and -5
// becomes 0. A value of another JSON type counts as absent, and the unknown key "gone" is passed
// over.
TEST_F(ShellState, ValuesAreClampedAndWrongKindsIgnored) {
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

TEST_F(ShellState, APresetIsRestoredByNameAndKind) {
    ASSERT_TRUE(host.loadState(
        R"({"params":{"volume":-6,"width":200,"mix":100,"bass":3},"preset":{"name":"Extra Wide","user":false}})"));
    EXPECT_EQ(
        saved(),
        R"({"orvane":1,"params":{"bass":3.0,"mix":100.0,"volume":-6.0,"width":200.0},)"
        R"("preset":{"name":"Extra Wide","user":false},"product":"com.orvane.examples.widener"})");
    // A user preset of that name does not exist: the values still match the
    // factory preset, which becomes current.
    ASSERT_TRUE(host.loadState(
        R"({"params":{"volume":-6,"width":200,"mix":100,"bass":3},"preset":{"name":"Extra Wide","user":true}})"));
    // The entry changes from "user":true to "user":false: what is saved is the preset that the
    // values match, not the one the text named.
    EXPECT_NE(saved().find(R"("preset":{"name":"Extra Wide","user":false})"), std::string::npos);
    // Values of no preset: no current preset.
    ASSERT_TRUE(host.loadState(R"({"params":{"width":10},"preset":{"name":"Nope"}})"));
    // A width of 10 matches no preset and "Nope" is not the name of one, so the saved text has no
    // entry at all.
    EXPECT_EQ(saved().find("preset"), std::string::npos);
}

// Runs the damaged states one by one on the same plug-in and compares the result, the new log text
// and the "mix" that remains.
TEST_F(ShellState, FailureTable) {
    struct Case {
        const char* why;
        std::string text;
        bool failRead;
        std::string logStart;  // "" when nothing may be logged
        // Shows where the load stopped: 100 means before the parameters were applied, 5 or 6 means
        // after them, at the preset entry.
        double mixAfter;
    };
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
        // Each row starts from "mix" at 100, whatever the row before it left behind.
        ASSERT_TRUE(host.loadState(R"({"params":{"mix":100}})"));
        const size_t logBefore = logText().size();
        // Five bytes per read spread the text over several reads, which the read error row needs,
        // because its first read still succeeds.
        EXPECT_FALSE(host.loadState(c.text, 5, c.failRead)) << c.why;
        const std::string logged = logText().substr(logBefore);
        // A read error is the stream's failure and must add nothing to the log; the other rows
        // must add a line that begins with the given text, which rfind from position 0 tests.
        if (c.logStart.empty())
            EXPECT_EQ(logged, "") << c.why;
        else
            EXPECT_EQ(logged.rfind(c.logStart, 0), 0u) << c.why << ": " << logged;
        EXPECT_EQ(value("mix"), c.mixAfter) << c.why;
    }
}

TEST_F(ShellState, AStateLargerThanTheCapFailsClearly) {
    // 16u << 20 is 16777216, so the "x" padding fills the cap by itself and the remaining
    // characters exceed it. "mix" must stay at 100, as a state that is too large is refused before
    // any of it is used.
    std::string huge = R"({"params":{"mix":5},"pad":")" + std::string(16u << 20, 'x') + "\"}";
    EXPECT_FALSE(host.loadState(huge, 1 << 20));
    EXPECT_EQ(logText(), "cannot read saved state: the state is larger than 16 MiB\n");
    EXPECT_EQ(value("mix"), 100.0);
}

TEST_F(ShellState, FactoryPresetsLoadThroughThePresetLoadExtension) {
    const auto* load = host.extension<ClapPluginPresetLoad>("clap.preset-load/2");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(host.extension<ClapPluginPresetLoad>("clap.preset-load.draft/2"), load);
    // Creating the plug-in and asking for extensions have already filled the call list; emptying
    // it lets the counts below speak for the preset load alone.
    host.clearCalls();
    EXPECT_TRUE(load->fromLocation(host.plugin(), kClapPresetLocationPlugin, nullptr, "Subtle"));
    EXPECT_EQ(value("width"), 120.0);
    EXPECT_EQ(value("bass"), 2.0);  // not in the preset: its default
    // The host notes the flags after the word, so this asks for exactly one rescan with flag 1,
    // the CLAP bit for changed values.
    EXPECT_EQ(host.count("rescan 1"), 1u);
    EXPECT_EQ(host.count("mark_dirty"), 1u);
    EXPECT_NE(saved().find(R"("preset":{"name":"Subtle","user":false})"), std::string::npos);
    EXPECT_FALSE(load->fromLocation(host.plugin(), kClapPresetLocationPlugin, nullptr, "subtle"));
}

}  // namespace
}  // namespace orvane::plugin::testing

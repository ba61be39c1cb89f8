// The plug-in object in this program: the GUI host operations, the edit ring
// on its way to the host's output events, and preset matching.
#include "plugin/object/plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "engine/testing/wav_bytes.h"
#include "plugin/clap/param_ids.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"

namespace orvane::plugin {
namespace {

using testing::HostOptions;
using testing::InputEvents;
using testing::OutputEvents;
using testing::TestHost;

// "gain" is parameter 0 and "mode" is parameter 1, the indices the tests use. "Loud" leaves out
// "mode", and the last two presets both fit the defaults, so preset matching has a missing value
// and a tie to settle.
const char* kProject = R"({
  "orvane": 0,
  "product": { "id": "com.example.fx", "name": "Fx", "vendor": "Ex" },
  "graph": {
    "nodes": [ { "id": "in", "type": "input" }, { "id": "g", "type": "gain" },
               { "id": "out", "type": "output" } ],
    "connections": [ "in -> g", "g -> out" ]
  },
  "parameters": [
    { "id": "gain", "name": "Gain", "unit": "dB", "min": -24, "max": 12, "default": 0,
      "decimals": 1, "targets": [ { "node": "g", "param": "gain" } ] },
    { "id": "mode", "labels": ["A", "B", "C"], "default": 1, "automatable": false }
  ],
  "presets": [
    { "name": "Loud", "values": { "gain": 6 } },
    { "name": "Default", "values": { "gain": 0, "mode": 1 } },
    { "name": "Also default", "values": { "gain": 0 } }
  ]
})";

// Gives each test its own host, product and initialised plug-in. A derived fixture changes the
// host by passing other options to the constructor.
class PluginTest : public ::testing::Test {
protected:
    explicit PluginTest(HostOptions options = {})
        : host(std::move(options)),
          product(makeProduct(Project::fromJson(Json::parse(kProject, nullptr, true, true), ""),
                              &findModuleType)),
          plugin(*product, host.host()) {}
    // ASSERT_TRUE returns from its function, which a constructor does not allow, so `init` is
    // checked here and a failure skips the test body.
    void SetUp() override { ASSERT_TRUE(plugin.init()); }

    // The plug-in is built from the product and the host, so both are declared before it, and it
    // is destroyed first.
    TestHost host;
    std::unique_ptr<Product> product;
    Plugin plugin;
};

TEST_F(PluginTest, GuiHostReadsParameters) {
    EXPECT_EQ(plugin.paramIndex("mode"), 1);
    EXPECT_EQ(plugin.paramIndex("nope"), -1);
    ASSERT_NE(plugin.paramSpec(0), nullptr);
    EXPECT_EQ(plugin.paramSpec(0)->id, "gain");
    EXPECT_EQ(plugin.paramSpec(2), nullptr);
    EXPECT_EQ(plugin.paramSpec(-1), nullptr);
    EXPECT_EQ(plugin.paramValue(1), 1.0);
    EXPECT_EQ(plugin.paramValue(600), 0.0);
    // One decimal rounds -3.26 to -3.3, and the unit follows. A parameter with labels shows the
    // label instead: value 2 of "mode" is its third, "C".
    EXPECT_EQ(plugin.paramText(0, -3.26), "-3.3 dB");
    EXPECT_EQ(plugin.paramText(1, 2), "C");
    EXPECT_EQ(plugin.paramText(5, 2), "");
    EXPECT_EQ(plugin.meterSlot("no.such.meter"), -1);
}

TEST_F(PluginTest, AGestureReachesTheHostAsThreeEvents) {
    host.clearCalls();
    plugin.beginEdit(0);
    plugin.performEdit(0, 40.0);  // outside the range: stored and sent as the maximum
    plugin.endEdit(0);
    EXPECT_EQ(host.count("request_flush"), 3u);
    EXPECT_EQ(plugin.paramValue(0), 12.0);

    OutputEvents out;
    plugin.flush(nullptr, out.list());
    ASSERT_EQ(out.size(), 3u);
    const auto& begin = out.as<ClapEventParamGesture>(0);
    // A 16-byte CLAP event header and the 4-byte parameter id.
    EXPECT_EQ(begin.header.size, 20u);
    EXPECT_EQ(begin.header.type, kClapParamGestureBegin);
    EXPECT_EQ(begin.header.time, 0u);
    EXPECT_EQ(begin.header.spaceId, 0u);
    EXPECT_EQ(begin.header.flags, 0u);
    EXPECT_EQ(begin.paramId, clapParamId("gain"));
    const auto& value = out.as<ClapEventParamValue>(1);
    // Header 16, id 4, padding 4, cookie 8 (a 64-bit pointer), note 4, port, channel and key 2
    // each, padding 6, value 8: 56 bytes.
    EXPECT_EQ(value.header.size, 56u);
    EXPECT_EQ(value.header.type, kClapParamValue);
    EXPECT_EQ(value.paramId, clapParamId("gain"));
    EXPECT_EQ(value.cookie, nullptr);
    // In CLAP, -1 for note, port, channel and key matches all of them, so the value is for the
    // whole parameter and not for one voice.
    EXPECT_EQ(value.noteId, -1);
    EXPECT_EQ(value.portIndex, -1);
    EXPECT_EQ(value.channel, -1);
    EXPECT_EQ(value.key, -1);
    EXPECT_EQ(value.value, 12.0);
    EXPECT_EQ(out.header(2).type, kClapParamGestureEnd);
    EXPECT_EQ(out.header(2).size, 20u);

    // Drained once: a second flush sends nothing.
    OutputEvents again;
    plugin.flush(nullptr, again.list());
    EXPECT_EQ(again.size(), 0u);
}

TEST_F(PluginTest, TheRingKeeps1023EditsAndStillAsksForAFlush) {
    host.clearCalls();
    // One edit more than the ring's 1023, with nothing drained in between. No gesture is begun, so
    // no slot is held back for an end.
    for (int i = 0; i < 1024; ++i) plugin.performEdit(1, i % 3);
    EXPECT_EQ(host.count("request_flush"), 1024u);
    // Larger than the ring, so the host's list is not what limits the count.
    OutputEvents out(2000);
    plugin.flush(nullptr, out.list());
    EXPECT_EQ(out.size(), 1023u);
}

TEST_F(PluginTest, EditsThatNoParameterTakesAndAFullHostQueueLoseTheEvent) {
    plugin.performEdit(7, 1.0);  // no parameter 7
    plugin.performEdit(0, 1.0);
    plugin.performEdit(0, 2.0);
    // Room for one event only: 1.0 goes in and 2.0 is refused.
    OutputEvents full(1);
    plugin.flush(nullptr, full.list());
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full.as<ClapEventParamValue>(0).value, 1.0);
    OutputEvents later;
    plugin.flush(nullptr, later.list());
    EXPECT_EQ(later.size(), 0u);  // the refused event was consumed
}

TEST_F(PluginTest, EditsLeaveThroughProcessToo) {
    ASSERT_TRUE(plugin.activate(48000));
    plugin.performEdit(0, -3.0);
    InputEvents in;
    in.add(testing::paramEvent(0, clapParamId("mode"), 2.0));
    OutputEvents out;
    testing::StereoOutputBlock block(64, &in, &out);
    EXPECT_EQ(plugin.process(block.process), kClapProcessContinue);
    // The host's own change is applied and not echoed back.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.as<ClapEventParamValue>(0).paramId, clapParamId("gain"));
    EXPECT_EQ(plugin.paramValue(1), 2.0);
}

TEST_F(PluginTest, FlushAppliesHostEventsWithoutEcho) {
    InputEvents in;
    in.add(testing::paramEvent(0, clapParamId("gain"), -9.0));
    OutputEvents out;
    plugin.flush(in.list(), out.list());
    EXPECT_EQ(plugin.paramValue(0), -9.0);
    EXPECT_EQ(out.size(), 0u);
}

TEST_F(PluginTest, TheFirstPresetThatMatchesTheDefaultsIsCurrent) {
    EXPECT_EQ(plugin.presets().current(), 1);
    EXPECT_EQ(plugin.presetName(), "Default");
    EXPECT_FALSE(plugin.presetModified());
    // The tolerance is max(max - min, 1) * 1e-6 = 36e-6 for "gain".
    plugin.performEdit(0, 0.000036);
    // 0.000036 lies right at the tolerance and still counts as equal; 0.00004 below is beyond it.
    EXPECT_FALSE(plugin.presetModified());
    plugin.performEdit(0, 0.00004);
    EXPECT_TRUE(plugin.presetModified());
    // An edit alone keeps "Default" current, as the modified flag just showed; `match` is what
    // looks for another preset.
    plugin.performEdit(0, 6.0);
    plugin.presets().match();
    EXPECT_EQ(plugin.presetName(), "Loud");  // "mode" missing: the default 1 counts
    plugin.performEdit(1, 0.0);
    plugin.presets().match();
    EXPECT_EQ(plugin.presets().current(), -1);
    EXPECT_EQ(plugin.presetName(), "");
    EXPECT_FALSE(plugin.presetModified());
}

// Compares the whole text, so the key order and the way numbers are written (0.0, not 0) are fixed
// too.
TEST_F(PluginTest, TheStateNamesTheCurrentPreset) {
    EXPECT_EQ(
        plugin.stateText(),
        R"({"orvane":1,"params":{"gain":0.0,"mode":1.0},"preset":{"name":"Default","user":false},)"
        R"("product":"com.example.fx"})");
}

// The same fixture with `clap.params` named in the host options; the test below then sees no
// `request_flush` call, though the edits still wait for a flush.
class PluginWithoutHostParams : public PluginTest {
protected:
    PluginWithoutHostParams() : PluginTest(HostOptions{{"clap.params"}, false}) {}
};

TEST_F(PluginWithoutHostParams, EditsAskNoFlush) {
    host.clearCalls();
    plugin.beginEdit(0);
    plugin.performEdit(0, 1.0);
    EXPECT_EQ(host.count("request_flush"), 0u);
    OutputEvents out;
    plugin.flush(nullptr, out.list());
    EXPECT_EQ(out.size(), 1u + 1u);
}

// GUI-side edits and reads on the main thread while process drains the ring
// on an audio thread; run under ThreadSanitizer as well.
TEST_F(PluginTest, ConcurrencyOfProcessWithGuiEdits) {
    ASSERT_TRUE(plugin.activate(48000));
    std::atomic<bool> stop{false};
    std::atomic<long> received{0};
    std::thread audio([&] {
        // Takes 1048576 events, far above the 9000 that can be sent, so none is refused for want
        // of room.
        OutputEvents out(1 << 20);
        testing::StereoOutputBlock block(32, nullptr, &out);
        while (!stop.load()) {
            plugin.process(block.process);
            received = static_cast<long>(out.size());
        }
        // Edits pushed after the loop's last call are drained here, before the count is final.
        plugin.process(block.process);
        received = static_cast<long>(out.size());
    });
    for (int i = 0; i < 3000; ++i) {
        plugin.beginEdit(0);
        plugin.performEdit(0, (i % 24) - 12.0);
        plugin.endEdit(0);
        (void)plugin.paramValue(0);
        (void)plugin.presetModified();
        // 100 rounds push up to 300 edits; the pause gives the audio thread time to drain them
        // before the 1023 usable slots fill up.
        if (i % 100 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            plugin.onTimer();
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    audio.join();
    EXPECT_GT(received.load(), 0);
    // 3000 rounds of three edits give 9000 at most; fewer arrive when the ring has no room.
    EXPECT_LE(received.load(), 9000);
}

// A reverb whose impulse file vanishes between init and activate: the
// engine cannot prepare, and activate says so instead of failing silently.
TEST(PluginActivate, FailsWhenTheEngineCannotPrepare) {
    orvane::testing::TempFolder temp;
    const std::string data = temp.path() + "/data";
    testing::ScopedEnv env;
    // Set before the plug-in is made, so that its log goes under the temporary folder, where the
    // check below reads it.
    env.set("XDG_DATA_HOME", data.c_str());
    const std::string ir =
        temp.write("assets/ir.wav", orvane::testing::floatWav({1.0f, 0.5f, 0.25f}));
    const Json root = Json::parse(R"({ "orvane": 0,
      "product": { "id": "com.example.verb", "name": "Verb", "vendor": "Ex" },
      "graph": { "nodes": [ { "id": "in", "type": "input" },
          { "id": "verb", "type": "reverb", "params": { "mode": "convolution", "space": "file" },
            "data": { "ir": "assets/ir.wav" } },
          { "id": "out", "type": "output" } ], "connections": [ "in -> verb", "verb -> out" ] } })");
    {
        // The inner scope destroys the plug-in, the product and the host while the environment and
        // the folder are still in place.
        TestHost host;
        auto product = makeProduct(Project::fromJson(root, temp.path()), &findModuleType);
        Plugin plugin(*product, host.host());
        ASSERT_TRUE(plugin.init());
        std::filesystem::remove(ir);
        // Goes through the C function table as a host does: 48000 Hz, blocks of 1 to 512 frames.
        const ClapPlugin* clap = plugin.clapPlugin();
        EXPECT_FALSE(clap->activate(clap, 48000, 1, 512));
        // The log must hold exactly this one line. Nodes count from 0, so nodes[1] is the reverb.
        EXPECT_EQ(testing::readText(data + "/Orvane/Logs/plugin.log"),
                  "activate: $.graph.nodes[1].data: cannot open " + ir + "\n");
    }
}

TEST(PluginParamInfo, LongNamesAreCutAtACharacterBoundary) {
    std::string name;
    for (int i = 0; i < 200; ++i) name += "\xC3\xA9";  // 400 bytes of "é"
    Json root = Json::parse(R"({ "orvane": 0, "product": { "id": "p", "name": "P", "vendor": "V" },
      "graph": { "nodes": [ { "id": "in", "type": "input" }, { "id": "out", "type": "output" } ],
                 "connections": [ "in -> out" ] },
      "parameters": [ { "id": "x", "min": 0, "max": 1, "default": 0 } ] })");
    root["parameters"][0]["name"] = name;
    TestHost host;
    auto product = makeProduct(Project::fromJson(root, ""), &findModuleType);
    Plugin plugin(*product, host.host());
    ASSERT_TRUE(plugin.init());
    ClapParamInfo info{};
    ASSERT_TRUE(plugin.paramInfo(0, info));
    // CLAP gives the name 256 bytes with its terminator. A cut at 255 would split the 128th
    // two-byte character, so 127 whole ones, 254 bytes, remain.
    EXPECT_EQ(std::string(info.name), name.substr(0, 254));
}

}  // namespace
}  // namespace orvane::plugin

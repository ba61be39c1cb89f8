// The built shell in a host that answers latency.changed by deactivating and
// activating the plug-in again at once, inside the call: activate returns,
// the host hears of a latency once, and the plug-in plays afterwards. Every
// template of the studio goes through that host.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/shell_fixture.h"

namespace orvane::plugin::testing {
namespace {

namespace fs = std::filesystem;

class ShellLatency : public ShellFixture {};

HostOptions restartingHost() {
    HostOptions options;
    options.restartOnLatencyChange = true;
    return options;
}

// Plays a few blocks (noise into an effect, a chord into an instrument) and
// answers whether every output sample was finite; `peak` gets the largest.
bool plays(TestHost& host, float& peak) {
    const auto* ports = host.extension<ClapPluginAudioPorts>(clap_id::kAudioPorts);
    const bool instrument = host.extension<void>(clap_id::kNotePorts) != nullptr;
    const std::uint32_t inputs = ports ? ports->count(host.plugin(), true) : 0;
    std::uint32_t seed = 7;
    bool finite = true;
    peak = 0;
    for (int b = 0; b < 20; ++b) {
        TestHost::Block block = TestHost::noiseBlock(256, inputs, seed);
        InputEvents events;
        if (instrument && b == 0)
            for (std::int16_t key : {60, 64, 67}) events.add(noteEvent(kClapNoteOn, 0, key, 0.8));
        block.events = &events;
        if (host.process(block) != kClapProcessContinue) return false;
        for (const auto& channel : block.outputs[0])
            for (float v : channel) {
                finite = finite && std::isfinite(v);
                peak = std::max(peak, std::fabs(v));
            }
    }
    return finite;
}

std::uint32_t latencyOf(const TestHost& host) {
    const auto* latency = host.extension<ClapPluginLatency>(clap_id::kLatency);
    return latency ? latency->get(host.plugin()) : 0;
}

TEST_F(ShellLatency, AHostThatRestartsInsideLatencyChangedHearsOfItOnce) {
    const std::string templates = ORVANE_TEMPLATES_DIR;
    struct Case {
        const char* folder;
        std::uint32_t latency;
    };
    // A 2x oversampled saturator delays by 31 samples; the blank effect by none.
    for (const Case& c : {Case{"drive", 31}, Case{"blank", 0}}) {
        SCOPED_TRACE(c.folder);
        TestHost host(restartingHost());
        ASSERT_TRUE(host.load(makeClapOf(templates + "/" + c.folder))) << host.error();
        ASSERT_TRUE(host.createPlugin()) << host.error();
        ASSERT_TRUE(host.activate(48000));
        EXPECT_EQ(latencyOf(host), c.latency);
        EXPECT_EQ(host.count("latency_changed"), c.latency > 0 ? 1u : 0u);
        EXPECT_TRUE(host.violations().empty()) << host.violations().front();
        float peak = 0;
        EXPECT_TRUE(plays(host, peak));
        EXPECT_GT(peak, 0.0f) << "the effect passes its input on";

        // Activated again at the same rate: the same latency is not told again.
        host.deactivate();
        ASSERT_TRUE(host.activate(48000));
        EXPECT_EQ(host.count("latency_changed"), c.latency > 0 ? 1u : 0u);
    }
}

TEST_F(ShellLatency, EveryTemplateActivatesAndPlaysInThatHost) {
    int withLatency = 0, templates = 0;
    for (const auto& entry : fs::directory_iterator(ORVANE_TEMPLATES_DIR)) {
        if (!fs::exists(entry.path() / "project.json")) continue;
        ++templates;
        SCOPED_TRACE(entry.path().filename().string());
        TestHost host(restartingHost());
        ASSERT_TRUE(host.load(makeClapOf(entry.path().string()))) << host.error();
        ASSERT_TRUE(host.createPlugin()) << host.error();
        ASSERT_TRUE(host.activate(44100));
        const std::uint32_t latency = latencyOf(host);
        withLatency += latency > 0;
        EXPECT_EQ(host.count("latency_changed"), latency > 0 ? 1u : 0u);
        EXPECT_TRUE(host.violations().empty()) << host.violations().front();
        float peak = 0;
        EXPECT_TRUE(plays(host, peak));
    }
    EXPECT_EQ(templates, 10);
    EXPECT_GE(withLatency, 2) << "Warm Drive and Timbre carry latency";
}

}  // namespace
}  // namespace orvane::plugin::testing

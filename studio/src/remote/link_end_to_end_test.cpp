// The studio's side of the plug-in link against the built shell in the test
// host: the live-link file written by the studio links the example effect to
// a copy of its project, the plug-in greets the studio's server over the real
// socket, and the studio's "set" lines reach the host as gestures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "plugin/clap/param_ids.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/shell_fixture.h"
#include "studio/src/export/live_link.h"
#include "studio/src/remote/remote.h"
#include "studio/src/remote/value_text.h"

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace orvane::plugin;
using namespace orvane::plugin::testing;

constexpr const char* kId = "com.orvane.examples.widener";

class StudioLink : public ShellFixture {
protected:
    StudioLink() {
        fs::create_directories(fs::path(linked_).parent_path());
        fs::copy(std::string(ORVANE_EXAMPLES_DIR) + "/effect", linked_,
                 fs::copy_options::recursive);
        // The linked copy tells itself apart from the bundled project.
        std::string text = readText(linked_ + "/project.json");
        text.replace(text.find("\"name\": \"Width\""), 15, "\"name\": \"Spread\"");
        std::ofstream(linked_ + "/project.json", std::ios::binary | std::ios::trunc) << text;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) host_.fireTimers();
    }
    std::string width_name() {
        ClapParamInfo info{};
        const auto* params = host_.extension<ClapPluginParams>("clap.params");
        for (std::uint32_t i = 0; i < params->count(host_.plugin()); ++i) {
            params->getInfo(host_.plugin(), i, &info);
            if (info.id == clapParamId("width")) return info.name;
        }
        return {};
    }
    std::size_t clients_of(const std::string& id) {
        auto locked = remote_->lock_clients();
        std::size_t count = 0;
        for (const auto& client : locked.clients) count += client.id == id;
        return count;
    }
    // Ticks every 30 ms, as the shell's timer does, collecting the plug-in's
    // output events, until a gesture ends or `within` passes; the time the
    // gesture ended, or none.
    std::optional<Clock::time_point> tick_until_gesture_end(OutputEvents& out,
                                                            std::chrono::milliseconds within) {
        const auto* params = host_.extension<ClapPluginParams>("clap.params");
        const auto deadline = Clock::now() + within;
        while (Clock::now() < deadline) {
            ticks(1);
            params->flush(host_.plugin(), nullptr, out.list());
            if (out.size() && out.header(out.size() - 1).type == kClapParamGestureEnd)
                return Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return std::nullopt;
    }

    const std::string linked_ = home() + "/projects/Widener";
    std::shared_ptr<remote::Remote> remote_ = remote::Remote::start();
    TestHost host_;
};

TEST_F(StudioLink, LinkedPluginGreetsAndFollowsTheStudio) {
    ASSERT_TRUE(fs::is_socket(dataDir() + "/LiveLink/studio.sock"));
    ASSERT_TRUE(host_.load(exampleClap("effect"))) << host_.error();
    ASSERT_TRUE(host_.createPlugin());
    EXPECT_EQ(width_name(), "Width");

    ASSERT_EQ(export_::set_live_link(kId, fs::path(linked_)), std::nullopt);
    EXPECT_EQ(export_::live_link_file(kId), dataDir() + "/LiveLink/" + kId + ".json");
    ticks(32);
    EXPECT_EQ(width_name(), "Width");
    ticks(1);  // the 33rd tick looks at the file
    EXPECT_EQ(width_name(), "Spread");

    const auto greeted = Clock::now() + std::chrono::seconds(3);
    while (clients_of(kId) == 0 && Clock::now() < greeted) {
        ticks(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(clients_of(kId), 1u) << "the plug-in greets with its product id";

    remote_->send(kId, remote::set_line("width", 50));
    const auto sent = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    OutputEvents out;
    const auto ended = tick_until_gesture_end(out, std::chrono::seconds(1));
    ASSERT_TRUE(ended);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.header(0).type, kClapParamGestureBegin);
    EXPECT_EQ(out.as<ClapEventParamValue>(1).paramId, clapParamId("width"));
    EXPECT_EQ(out.as<ClapEventParamValue>(1).value, 50.0);
    EXPECT_EQ(out.as<ClapEventParamGesture>(2).paramId, clapParamId("width"));
    EXPECT_GE(*ended - sent, std::chrono::milliseconds(300));
    EXPECT_LT(*ended - sent, std::chrono::milliseconds(450));

    out.clear();
    remote_->send(kId, remote::set_line("width", std::nan("")));
    EXPECT_FALSE(tick_until_gesture_end(out, std::chrono::milliseconds(500)));
    EXPECT_EQ(out.size(), 0u) << "NaN moves nothing";
    EXPECT_EQ(clients_of(kId), 1u);

    // The link goes off: the plug-in closes, the next prune drops it.
    ASSERT_EQ(export_::set_live_link(kId, std::nullopt), std::nullopt);
    ticks(33);
    EXPECT_EQ(width_name(), "Width");
    auto locked = remote_->lock_clients();
    remote::Remote::prune(locked.clients);
    EXPECT_TRUE(locked.clients.empty());
}

}  // namespace
}  // namespace orvane_studio

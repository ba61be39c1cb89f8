// The whole studio as a user runs it, in one test: its own X server, session
// bus, sound server and home, each started and stopped by its process id.
// orvane-studio shows its window while the test drives it through the
// loopback adapter beside it: a project from the Timbre template plays on the
// sound server, is installed as a CLAP with the live link on and loaded by the
// test host, which follows the studio's parameter moves and project edits;
// then the user quits with Ctrl+Q. It prints how long each step took and
// keeps a picture of the window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/testing/temp_folder.h"
#include "plugin/clap/param_ids.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/xvfb.h"
#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/pulse_server.h"
#include "studio/src/export/install/clap_host_process.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/main/tests/session_bus.h"
#include "studio/src/main/tests/studio_process.h"
#include "studio/src/main/tests/x_window.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long long ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Waits until `done` holds or `limit` passes; whether it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The JSON answer of a call that must succeed.
Json call(const testing::StudioProcess& studio, const std::string& name, const Json& args) {
    const auto [status, body] = studio.call(name, args.dump());
    EXPECT_EQ(status, 200) << name << ": " << body;
    return status == 200 ? Json::parse(body, nullptr, false) : Json();
}

TEST(WholeStudio, AsAUserRunsIt) {
    if (!audio::testing::pulse_installed()) GTEST_SKIP() << "no PulseAudio server installed";
    orvane::plugin::testing::ScopedEnv quiet;
    quiet.set("NO_AT_BRIDGE", "1");
    quiet.set("GTK_A11Y", "none");
    quiet.set("GTK_USE_PORTAL", "0");
    quiet.set("WAYLAND_DISPLAY", nullptr);
    orvane::plugin::testing::Xvfb x("2560x1600x24");
    ASSERT_TRUE(x.running());
    quiet.set("DISPLAY", x.display().c_str());
    testing::SessionBus bus;
    ASSERT_TRUE(bus.running());
    audio::testing::PulseServer pulse({{"studio_out", "StudioOut", 2}});
    ASSERT_TRUE(pulse.ready()) << pulse.failure();
    const auto monitor = pulse.record("studio_out", 2, 48000);
    orvane::testing::TempFolder home;
    testing::FolderEnv env({{"HOME", home.path()}});
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

    // Start-up: the window, then the adapter beside it.
    const auto exec = Clock::now();
    testing::StudioProcess studio(home.path(), {});
    ASSERT_GT(studio.port(), 0) << studio.errors();
    ASSERT_TRUE(
        wait_until([&] { return testing::has_window_named("Orvane Studio", studio.pid()); }, 20s))
        << studio.errors();
    const auto window = Clock::now();

    // A project from the template, opened and played with the drum loop.
    const auto create = Clock::now();
    const Json dir = call(studio, "create_project",
                          {{"template", "timbre"}, {"name", "Bass"}, {"vendor", "Me"}});
    ASSERT_TRUE(dir.is_string());
    const Json opened = call(studio, "open_project", {{"dir", dir}});
    ASSERT_TRUE(opened["error"].is_null()) << opened.dump();
    call(studio, "select_loop", {{"id", "drums"}});
    call(studio, "transport", {{"play", true}});
    std::optional<Clock::time_point> sound;
    for (int w = 0; w < 40 && !sound; ++w) {
        const std::size_t from = monitor->frames();
        const std::vector<float> samples = monitor->wait_for(from, 2400, 5s);
        if (audio::testing::rms(samples, 0, samples.size()) > 0.01) sound = Clock::now();
    }
    ASSERT_TRUE(sound) << "the monitor is silent";

    // Installed as a CLAP with the live link, and loaded by the test host.
    const auto install = Clock::now();
    const Json status =
        call(studio, "install_plugin", {{"dir", dir}, {"formats", {"clap"}}, {"live", true}});
    const std::string file = home.path() + "/.clap/Bass.clap";
    EXPECT_EQ(status["installed"], Json::parse(R"([["clap",")" + file + R"("]])"));
    EXPECT_EQ(status["liveLink"], true);
    testing::ClapHostProcess host(ORVANE_CLAP_HOST, {file, "--watch", "30"}, home.path());
    ASSERT_TRUE(host.wait_for("watching", 15s)) << host.output() << host.errors();
    const auto loaded = Clock::now();
    EXPECT_EQ(host.output().rfind("Bass ", 0), 0u) << host.output();

    // The plug-in connects, then follows the studio's parameter moves.
    EXPECT_TRUE(wait_until(
        [&] {
            return call(studio, "meters", {{"names", Json::array()}})["daw"] == 1;
        },
        10s));
    call(studio, "set_daw_follow", {{"on", true}});
    const std::string edit = "edit from the plug-in: parameter " +
                             std::to_string(orvane::plugin::clapParamId("drive")) + " = 20\n";
    // The first move after opening only takes the snapshot that later moves
    // are compared with, as the first step of a drag.
    call(studio, "set_param", {{"id", "drive"}, {"value", 19}});
    const std::size_t before = host.output().size();
    const auto moved = Clock::now();
    call(studio, "set_param", {{"id", "drive"}, {"value", 20}});
    const auto followed = host.wait_for(edit, 5s, before);
    ASSERT_TRUE(followed) << host.output();

    // A renamed parameter reaches the host's list through the live link.
    std::string json = opened["json"].get<std::string>();
    json.replace(json.find("\"Drive\""), 7, "\"Heat\"");
    const std::size_t listed = host.output().size();
    EXPECT_TRUE(call(studio, "update_project", {{"dir", dir}, {"json", json}}).is_null());
    EXPECT_TRUE(host.wait_for("  Heat ", 10s, listed)) << host.output();

    const std::string picture = std::string(ORVANE_SCREENSHOT_DIR) + "/whole_studio.png";
    EXPECT_TRUE(testing::save_window_picture("Orvane Studio", studio.pid(), picture.c_str()));

    // The user quits.
    ASSERT_TRUE(testing::type_control_key_to("Orvane Studio", studio.pid(), "q"));
    const auto quit = Clock::now();
    EXPECT_EQ(studio.wait_exit(10s), 0) << studio.errors();
    const auto ended = Clock::now();
    EXPECT_LT(ended - quit, 2500ms);
    for (const char* report : {"Sanitizer", "runtime error:"})
        EXPECT_EQ(studio.errors().find(report), std::string::npos) << studio.errors();

    std::printf("exec to window: %lld ms\n", ms_between(exec, window));
    std::printf("create to first sound: %lld ms\n", ms_between(create, *sound));
    std::printf("install to the host loaded: %lld ms\n", ms_between(install, loaded));
    std::printf("set_param to the host's line: %lld ms\n", ms_between(moved, *followed));
    std::printf("quit to exit: %lld ms\n", ms_between(quit, ended));
}

}  // namespace
}  // namespace orvane_studio

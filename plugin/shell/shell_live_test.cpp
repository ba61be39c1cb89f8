// The live link of the built shell through the test host: a copy of the
// example effect linked through the live-link file, switched on and off by
// the file within the tick counts, reloaded on edits, and driven by a studio
// over a real Unix socket.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "plugin/clap/param_ids.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/shell_fixture.h"
#include "plugin/testing/unix_server.h"

namespace orvane::plugin::testing {
namespace {

namespace fs = std::filesystem;

// Runs the example effect against an editable copy of its project in which one parameter is
// renamed, so the first parameter's name tells which project is in use: "Loudness" for the linked
// copy, "Volume" for the bundled one. link() writes the file that points to the copy, and start()
// loads the plug-in. Changes to files are noticed as ticks() fires the host's timers, so the tests
// count ticks and then read the parameters, the host's recorded calls and the log.
class ShellLive : public ShellFixture {
protected:
    ShellLive() {
        fs::create_directories(fs::path(linked).parent_path());
        fs::copy(std::string(ORVANE_EXAMPLES_DIR) + "/effect", linked, fs::copy_options::recursive);
        replaceInProject("\"name\": \"Volume\"", "\"name\": \"Loudness\"");
    }
    void replaceInProject(const std::string& from, const std::string& to) {
        // Replaces the first match only, and fails if there is none, so a change in the example
        // cannot turn an edit into nothing.
        std::string text = readText(linked + "/project.json");
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        // The temporary stream closes at the end of the statement, so the whole file is on disk
        // before the next tick.
        std::ofstream(linked + "/project.json", std::ios::binary | std::ios::trunc) << text;
    }
    std::string linkFile() const {
        return dataDir() + "/LiveLink/com.orvane.examples.widener.json";
    }
    void link() {
        fs::create_directories(dataDir() + "/LiveLink");
        std::ofstream(linkFile()) << "{\n  \"project\": \"" << linked << "\"\n}";
    }
    void start() {
        ASSERT_TRUE(host.load(exampleClap("effect"))) << host.error();
        ASSERT_TRUE(host.createPlugin());
        // With exactly one timer, one fireTimers call is one tick, which the tick counts in the
        // tests rely on.
        ASSERT_EQ(host.timers().size(), 1u);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) host.fireTimers();
    }
    std::string firstName() {
        ClapParamInfo info{};
        host.extension<ClapPluginParams>("clap.params")->getInfo(host.plugin(), 0, &info);
        return info.name;
    }
    std::uint32_t paramCount() {
        return host.extension<ClapPluginParams>("clap.params")->count(host.plugin());
    }
    // Counts over the whole log, so the number grows through a test and is not reset by
    // clearCalls.
    size_t reloads() {
        const std::string log = logText();
        size_t n = 0;
        for (size_t at = log.find("Live Link: reloaded "); at != std::string::npos;
             at = log.find("Live Link: reloaded ", at + 1))
            ++n;
        return n;
    }

    const std::string linked = home() + "/projects/Widener";
    TestHost host;
};

TEST_F(ShellLive, OnAtStartAndOffAndOnAgainWithinASecond) {
    // Linked before the plug-in is created, so the copy is in use without a single tick.
    link();
    start();
    EXPECT_EQ(firstName(), "Loudness");
    EXPECT_NE(logText().find("Live Link active: " + linked + "\n"), std::string::npos);

    fs::remove(linkFile());
    host.clearCalls();
    ticks(32);
    EXPECT_EQ(firstName(), "Loudness");
    ticks(1);  // the 33rd tick looks at the file
    EXPECT_EQ(firstName(), "Volume");
    EXPECT_EQ(host.count("rescan 8"), 1u);
    EXPECT_NE(logText().find("Live Link off: using the bundled project\n"), std::string::npos);

    link();
    ticks(33);
    EXPECT_EQ(firstName(), "Loudness");
    // The calls were not cleared in between, so this is the second switch added to the first.
    EXPECT_EQ(host.count("rescan 8"), 2u);
}

TEST_F(ShellLive, EditsReloadWithin300msButHiddenFilesDoNot) {
    link();
    start();
    // Keeps the tick count at a multiple of ten. The edit below goes unseen through ticks 11 to 19
    // and is loaded at tick 20.
    ticks(10);
    EXPECT_EQ(reloads(), 0u);

    replaceInProject("\"default\": -6", "\"default\": -9");
    ticks(9);
    EXPECT_EQ(reloads(), 0u);
    ticks(1);
    EXPECT_EQ(reloads(), 1u);
    EXPECT_EQ(host.count("rescan 8"), 0u);  // same parameter list

    // A hidden file and a file in a hidden folder, with twenty ticks to notice them.
    std::ofstream(linked + "/.notes") << "x";
    fs::create_directories(linked + "/.git");
    std::ofstream(linked + "/.git/index") << "x";
    ticks(20);
    EXPECT_EQ(reloads(), 1u);

    // A new parameter while active: a restart is asked for, and the host's
    // rescan follows at deactivation.
    ASSERT_TRUE(host.activate());
    host.clearCalls();
    replaceInProject("\"parameters\": [",
                     "\"parameters\": [ { \"id\": \"extra\", \"min\": 0, \"max\": 1 },");
    ticks(10);
    EXPECT_EQ(host.count("request_restart"), 1u);
    EXPECT_EQ(host.count("rescan 8"), 0u);
    // The active plug-in keeps its old list of four; the fifth parameter appears once it is
    // deactivated.
    EXPECT_EQ(paramCount(), 4u);
    host.deactivate();
    EXPECT_EQ(host.count("rescan 8"), 1u);
    EXPECT_EQ(paramCount(), 5u);
    EXPECT_EQ(reloads(), 2u);

    // A broken file keeps the project and says why; fixing it reloads.
    replaceInProject("\"orvane\": 0", "\"orvane\": 0,,");
    ticks(10);
    EXPECT_NE(logText().find("Live Link — " + linked + "/project.json: invalid JSON"),
              std::string::npos);
    EXPECT_EQ(paramCount(), 5u);
    replaceInProject("\"orvane\": 0,,", "\"orvane\": 0");
    ticks(10);
    // Putting the old text back counts as a reload too; the broken file did not.
    EXPECT_EQ(reloads(), 3u);
}

TEST_F(ShellLive, StudioMovesReachTheHostAsOneGesture) {
    // The socket must be listening before the plug-in starts, as a single tick is all it gets to
    // connect.
    UnixServer studio(dataDir() + "/LiveLink/studio.sock");
    ASSERT_TRUE(studio.ok());
    link();
    start();
    ticks(1);
    ASSERT_TRUE(studio.accept());
    EXPECT_EQ(studio.readLine(), "hello com.orvane.examples.widener\n");

    using Clock = std::chrono::steady_clock;
    OutputEvents out;
    const auto* params = host.extension<ClapPluginParams>("clap.params");
    Clock::time_point last;
    for (const char* line : {"set volume -3\n", "set volume -4.5\n", "set volume 99\n"}) {
        ASSERT_TRUE(studio.send(line));
        last = Clock::now();
        // Time for the line to arrive before the tick that should read it. With the 95 ms below,
        // moves come about 100 ms apart, too close together to end the gesture.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ticks(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(95));
    }
    // Stays at the clock's epoch if no end arrives within the second, and the lower bound below
    // then fails.
    Clock::time_point ended{};
    while (Clock::now() - last < std::chrono::seconds(1)) {
        ticks(1);
        params->flush(host.plugin(), nullptr, out.list());
        if (out.size() && out.header(out.size() - 1).type == kClapParamGestureEnd) {
            ended = Clock::now();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // One begin, three values and one end: the pauses between moves did not split the gesture.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out.header(0).type, kClapParamGestureBegin);
    EXPECT_EQ(out.as<ClapEventParamValue>(1).value, -3.0);
    EXPECT_EQ(out.as<ClapEventParamValue>(2).value, -4.5);
    EXPECT_EQ(out.as<ClapEventParamValue>(3).value, 12.0);  // clamped
    EXPECT_EQ(out.as<ClapEventParamGesture>(4).paramId, clapParamId("volume"));
    // The gesture ends by itself once no move has come for 300 ms. The upper bound leaves room for
    // the 30 ms polling steps.
    EXPECT_GE(ended - last, std::chrono::milliseconds(300));
    EXPECT_LT(ended - last, std::chrono::milliseconds(450));

    // The link goes off: the connection closes.
    fs::remove(linkFile());
    ticks(33);
    EXPECT_TRUE(studio.clientClosed());
}

}  // namespace
}  // namespace orvane::plugin::testing

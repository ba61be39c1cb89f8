// The plug-in object's live link in this program: reloads with and without a
// new parameter list, edits queued across a reload, the studio's moves as
// host gestures, the editor's overlay, and a reload while process runs.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "plugin/clap/param_ids.h"
#include "plugin/object/plugin.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/unix_server.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;
using testing::OutputEvents;
using testing::TestHost;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The project with its parameters given as JSON (a list of parameter objects).
std::string projectWith(const std::string& parameters) {
    // The list is pasted in as raw text and must bring its own brackets. Node "g" is what the gain
    // parameter targets, so a list that aims at another node name does not compile.
    return R"({
  "orvane": 0,
  "product": { "id": "com.example.live", "name": "Live", "vendor": "Ex" },
  "graph": {
    "nodes": [ { "id": "in", "type": "input" }, { "id": "g", "type": "gain" },
               { "id": "out", "type": "output" } ],
    "connections": [ "in -> g", "g -> out" ]
  },
  "parameters": )" +
           parameters + R"(,
  "presets": [ { "name": "Loud", "values": { "gain": 6 } } ]
})";
}

// Without list brackets, so that tests can join the parameters in another order or put a new one
// between them.
const std::string kGain =
    R"({ "id": "gain", "min": -24, "max": 12, "default": 0, "targets": [ { "node": "g", "param": "gain" } ] })";
// Three labels give the values 0 to 2, so the default 1 is "B". It has no targets: it changes the
// parameter list but not the sound graph.
const std::string kMode = R"({ "id": "mode", "labels": ["A", "B", "C"], "default": 1 })";
const std::string kTwo = "[" + kGain + ", " + kMode + "]";

// Writes each call down as text in one list, so a test can compare the order of different calls as
// well as their content.
class FakeDisplay : public LinkDisplay {
public:
    void setOverlayMessage(const std::string& text) override { calls.push_back("overlay " + text); }
    void setBadge(const std::string& text) override { calls.push_back("badge " + text); }
    void projectReloaded(const Project& project) override {
        calls.push_back("reloaded " + project.product.name);
    }
    std::vector<std::string> calls;
};

class PluginLive : public ::testing::Test {
protected:
    PluginLive()
        : product(
              makeProduct(Project::fromJson(Json::parse(projectWith(kTwo)), ""), &findModuleType)),
          plugin(*product, host.host()) {
        // The plug-in member is already constructed here, but SetUp calls init only after this
        // body, so init finds the temp folder. With HOME unset, XDG_DATA_HOME is the one per-user
        // folder left.
        env.set("HOME", nullptr);
        env.set("XDG_DATA_HOME", (temp.path() + "/data").c_str());
    }
    void SetUp() override { ASSERT_TRUE(plugin.init()); }

    // Writes project.json of a linked folder with these parameters.
    std::string folderWith(const std::string& parameters, const std::string& name = "linked") {
        // A second call with the same name overwrites the project in place, which is how tests
        // repair a broken one. The stream is a temporary, so the file is closed and complete
        // before the folder is returned.
        const std::string folder = temp.path() + "/" + name;
        fs::create_directories(folder);
        std::ofstream(folder + "/project.json") << projectWith(parameters);
        return folder;
    }
    // Empties the plug-in's waiting edits into an event list, as a host's flush without input
    // would, and returns the parameter ids in order. Types are appended and not cleared, so a test
    // that reuses its vector clears it first.
    std::vector<std::uint32_t> flushed(std::vector<std::uint16_t>* types = nullptr) {
        OutputEvents out;
        plugin.flush(nullptr, out.list());
        std::vector<std::uint32_t> ids;
        for (size_t i = 0; i < out.size(); ++i) {
            if (types) types->push_back(out.header(i).type);
            // Value and gesture events are different structs, so the type decides which one the id
            // is read from.
            ids.push_back(out.header(i).type == kClapParamValue
                              ? out.as<ClapEventParamValue>(i).paramId
                              : out.as<ClapEventParamGesture>(i).paramId);
        }
        return ids;
    }
    std::string log() const {
        return testing::readText(temp.path() + "/data/Orvane/Logs/plugin.log");
    }

    orvane::testing::TempFolder temp;
    testing::ScopedEnv env;
    TestHost host;
    std::unique_ptr<Product> product;
    Plugin plugin;
};

TEST_F(PluginLive, AReloadWithTheSameParameterListKeepsTheHostsList) {
    // 5.0 differs from the old default 0 and the new default 3, so the check below can tell a kept
    // value from a reset one.
    plugin.performEdit(0, 5.0);
    host.clearCalls();
    // Only a default and a range-neutral detail change.
    const std::string folder = folderWith(
        R"([{ "id": "gain", "min": -24, "max": 12, "default": 3, "unit": "dB", "targets": [ { "node": "g", "param": "gain" } ] }, )" +
        kMode + "]");
    plugin.live().reloadFrom(folder);
    // 8 is the rescan-all flag that projectLoaded passes when the parameter signature has changed;
    // here it has not.
    EXPECT_EQ(host.count("rescan 8"), 0u);
    EXPECT_EQ(host.count("request_restart"), 0u);
    EXPECT_EQ(plugin.paramSpec(0)->defaultValue, 3.0);
    EXPECT_EQ(plugin.paramValue(0), 5.0);  // kept
    EXPECT_EQ(plugin.live().linkMessage(), "");
    EXPECT_NE(log().find("Live Link: reloaded " + folder + "\n"), std::string::npos);
}

TEST_F(PluginLive, ANewParameterRescansAtOnceWhileInactive) {
    // A gesture on "mode" (index 1) waits in the ring across the reload that
    // puts a new parameter at index 1.
    plugin.beginEdit(1);
    // "mode" goes to 2.0, away from its default 1, so that its value can be recognised at another
    // index later.
    plugin.performEdit(1, 2.0);
    plugin.endEdit(1);
    host.clearCalls();
    // The new list is gain, width, mode: "width" takes index 1 and "mode" moves from 1 to 2.
    plugin.live().reloadFrom(folderWith(
        "[" + kGain + R"(, { "id": "width", "min": 0, "max": 2, "default": 1 }, )" + kMode + "]"));
    EXPECT_EQ(host.count("rescan 8"), 1u);
    EXPECT_EQ(host.count("request_restart"), 0u);
    EXPECT_EQ(plugin.paramCount(), 3u);
    EXPECT_EQ(plugin.paramIds()[1], clapParamId("width"));
    EXPECT_EQ(plugin.paramValue(2), 2.0);  // "mode" kept its value at its new index
    // The waiting edits still name "mode", never "width".
    std::vector<std::uint16_t> types;
    EXPECT_EQ(flushed(&types), std::vector<std::uint32_t>(3, clapParamId("mode")));
    EXPECT_EQ(types, (std::vector<std::uint16_t>{kClapParamGestureBegin, kClapParamValue,
                                                 kClapParamGestureEnd}));
}

TEST_F(PluginLive, ANewParameterWhileActiveWaitsForDeactivation) {
    ASSERT_TRUE(plugin.activate(48000));
    const auto idsBefore = plugin.paramIds();
    host.clearCalls();
    // The same two parameters in swapped order: order alone makes it a new list, since the host's
    // ids are kept by index.
    const std::string folder = folderWith("[" + kMode + ", " + kGain + "]");
    plugin.live().reloadFrom(folder);
    EXPECT_TRUE(plugin.live().reloadWaiting());
    // While active the plug-in may only ask for a restart. The rescan must not come yet, because
    // the audio thread still reads the old ids.
    EXPECT_EQ(host.count("request_restart"), 1u);
    EXPECT_EQ(host.count("rescan 8"), 0u);
    // Until then the old list plays, ids and engine alike.
    EXPECT_EQ(plugin.paramIds(), idsBefore);
    EXPECT_EQ(plugin.paramSpec(0)->id, "gain");
    // Deactivating lets the waiting project in, so the ids, the engine's list and the host's
    // rescan all change within this call.
    plugin.deactivate();
    EXPECT_FALSE(plugin.live().reloadWaiting());
    EXPECT_EQ(host.count("rescan 8"), 1u);
    EXPECT_EQ(plugin.paramSpec(0)->id, "mode");
    EXPECT_EQ(plugin.paramIds()[0], clapParamId("mode"));
    EXPECT_NE(log().find("Live Link: reloaded " + folder), std::string::npos);
}

TEST_F(PluginLive, ABrokenProjectKeepsTheOldOneAndShowsTheError) {
    FakeDisplay display;
    plugin.live().setLinkDisplay(&display);
    const std::string folder = folderWith(kTwo);
    std::ofstream(folder + "/project.json") << "{ not json";
    plugin.live().reloadFrom(folder);
    // A match at position 0 means "starts with". Only the beginning is compared, because the JSON
    // parser's own wording follows it.
    const std::string message = plugin.live().linkMessage();
    EXPECT_EQ(message.rfind("Live Link — " + folder + "/project.json: invalid JSON", 0), 0u)
        << message;
    // Comparing the whole list also proves that no "reloaded" call was made for the broken
    // project.
    EXPECT_EQ(display.calls, std::vector<std::string>{"overlay " + message});
    EXPECT_NE(log().find(message + "\n"), std::string::npos);
    EXPECT_EQ(plugin.paramCount(), 2u);

    // A project that reads but does not compile: the same.
    std::ofstream(folder + "/project.json") << projectWith(
        std::string("[") +
        R"({ "id": "gain", "min": 0, "max": 1, "targets": [ { "node": "nope", "param": "gain" } ] })" +
        "]");
    display.calls.clear();
    plugin.live().reloadFrom(folder);
    // The message names the place in the project by its JSON path: the first parameter, whose
    // target node "nope" is not in the graph.
    EXPECT_EQ(plugin.live().linkMessage().rfind("Live Link — $.parameters[0]", 0), 0u)
        << plugin.live().linkMessage();
    EXPECT_EQ(plugin.paramCount(), 2u);

    // Fixed: reloaded, the message goes.
    folderWith("[" + kGain + "]");
    display.calls.clear();
    plugin.live().reloadFrom(folder);
    EXPECT_EQ(plugin.live().linkMessage(), "");
    // The display gets the new project first and the empty overlay text second, so the error goes
    // only once the reload has worked.
    EXPECT_EQ(display.calls, (std::vector<std::string>{"reloaded Live", "overlay "}));
    EXPECT_EQ(plugin.paramCount(), 1u);
    // The display is a local that dies before the fixture's plug-in, so it is unregistered here to
    // leave no dangling pointer behind.
    plugin.live().setLinkDisplay(nullptr);
}

TEST_F(PluginLive, AnOpenEditorShowsTheReloadErrorAndIsRebuiltForTheFixedProject) {
    ASSERT_TRUE(plugin.guiCreate("x11", false));
    gui::Gui& editor = *plugin.gui();
    // Renders at a fixed 200 by 100 whatever the design size is, so frames from before and after a
    // rebuild have equal length. The pixels are copied, so a later render cannot change a frame
    // already taken.
    const auto frame = [&] {
        editor.tick(0.016);
        const std::uint32_t* pixels = editor.render(200, 100);
        return std::vector<std::uint32_t>(pixels, pixels + 200 * 100);
    };
    const std::vector<std::uint32_t> before = frame();

    const std::string folder = folderWith(kTwo);
    std::ofstream(folder + "/project.json") << "{ not json";
    plugin.live().reloadFrom(folder);
    EXPECT_NE(frame(), before) << "the overlay shows the error";

    folderWith("[" + kGain + "]");
    plugin.live().reloadFrom(folder);
    EXPECT_EQ(plugin.live().linkMessage(), "");
    // The same address matters to whoever holds the editor: a reload changes its content and does
    // not replace the object.
    EXPECT_EQ(plugin.gui(), &editor) << "the same editor, rebuilt";
    EXPECT_NE(frame(), before) << "one control now, not two";
    plugin.guiDestroy();
    plugin.live().reloadFrom(folder);  // no editor: nothing of it is left registered (ASan)
}

TEST_F(PluginLive, StudioMovesMakeOneGestureThatEnds300msAfterTheLast) {
    // All times are passed in as offsets from t0, so the 300 ms rule is tested to the nanosecond
    // without any waiting.
    const auto t0 = Clock::now();
    plugin.live().applyRemoteMoves({{"gain", 1.0}}, t0);
    plugin.live().endRemoteGestures(false, t0 + milliseconds(30));
    // 50.0 lies above gain's maximum of 12 and is clamped, while the unknown and the empty id make
    // no event.
    plugin.live().applyRemoteMoves({{"gain", 50.0}, {"nope", 1.0}, {"", 2.0}},
                                   t0 + milliseconds(100));
    // Not a number is dropped and makes no value event, as the list of types below shows.
    plugin.live().applyRemoteMoves({{"gain", std::nan("")}}, t0 + milliseconds(150));
    plugin.live().applyRemoteMoves({{"gain", -2.0}}, t0 + milliseconds(200));
    EXPECT_EQ(plugin.paramValue(0), -2.0);
    // The last move came at 200 ms, so 500 ms is exactly 300 ms later, and the limit must be
    // passed, not just reached.
    plugin.live().endRemoteGestures(false, t0 + milliseconds(500));  // exactly 300 ms: still open
    std::vector<std::uint16_t> types;
    flushed(&types);
    // One begin, then three values for 1.0, the clamped 50.0 and -2.0. There is no second begin,
    // because the later moves join the open gesture.
    EXPECT_EQ(types, (std::vector<std::uint16_t>{kClapParamGestureBegin, kClapParamValue,
                                                 kClapParamValue, kClapParamValue}));
    plugin.live().endRemoteGestures(false, t0 + milliseconds(500) + nanoseconds(1));
    types.clear();
    EXPECT_EQ(flushed(&types), std::vector<std::uint32_t>{clapParamId("gain")});
    EXPECT_EQ(types, std::vector<std::uint16_t>{kClapParamGestureEnd});

    // Clamped into the range; a forced end closes every open gesture at once.
    plugin.live().applyRemoteMoves({{"gain", 50.0}, {"mode", -4.0}}, t0);
    // 50.0 becomes the maximum 12, and -4.0 becomes 0, the first label of "mode".
    EXPECT_EQ(plugin.paramValue(0), 12.0);
    EXPECT_EQ(plugin.paramValue(1), 0.0);
    // The time is still t0, so no gesture has run out and the force flag alone closes them.
    plugin.live().endRemoteGestures(true, t0);
    types.clear();
    flushed(&types);
    EXPECT_EQ(types, (std::vector<std::uint16_t>{kClapParamGestureBegin, kClapParamValue,
                                                 kClapParamGestureBegin, kClapParamValue,
                                                 kClapParamGestureEnd, kClapParamGestureEnd}));
}

// The tick switches the link on from its file, shows the badge, and follows
// the studio's socket only while the link is on.
TEST_F(PluginLive, TheTickLinksShowsTheBadgeAndFollowsTheStudio) {
    FakeDisplay display;
    plugin.live().setLinkDisplay(&display);
    testing::UnixServer studio(temp.path() + "/data/Orvane/LiveLink/studio.sock");
    ASSERT_TRUE(studio.ok());
    // The studio is already listening, yet without a link file these ticks must not connect. They
    // also count: 40 here and 25 below make 65, one short of the tick that looks at the file.
    for (int i = 0; i < 40; ++i) plugin.onTimer();
    EXPECT_FALSE(studio.pending());  // no link: no connection
    EXPECT_TRUE(display.calls.empty());

    const std::string folder = folderWith("[" + kGain + "]");
    // The link file is named after the product id, and dump quotes and escapes the path so that
    // the text stays valid JSON.
    std::ofstream(temp.path() + "/data/Orvane/LiveLink/com.example.live.json")
        << R"({"project": )" << Json(folder).dump() << "}";
    for (int i = 0; i < 25; ++i) plugin.onTimer();  // the 66th tick looks at the file
    EXPECT_EQ(plugin.live().liveLink().folder(), "");
    plugin.onTimer();
    EXPECT_EQ(plugin.live().liveLink().folder(), folder);
    EXPECT_EQ(display.calls, (std::vector<std::string>{"reloaded Live", "badge LIVE LINK"}));
    EXPECT_EQ(plugin.paramCount(), 1u);

    // The same tick connected; a move arrives at a later tick.
    ASSERT_TRUE(studio.accept());
    EXPECT_EQ(studio.readLine(), "hello com.example.live\n");
    ASSERT_TRUE(studio.send("set gain -7.5\n"));
    // The line crosses a socket, so the tick that sees it is not fixed: up to 100 tries, 1 ms
    // apart. -7.5 is exact in binary, so comparing with != is sound.
    for (int i = 0; i < 100 && plugin.paramValue(0) != -7.5; ++i) {
        ::usleep(1000);
        plugin.onTimer();
    }
    EXPECT_EQ(plugin.paramValue(0), -7.5);
    plugin.live().setLinkDisplay(nullptr);
}

#if defined(ORVANE_SANITIZED)
// The checked allocator keeps freed blocks in quarantine, so the resident set
// grows with every allocation made; what is still allocated is what counts.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t heldBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
// The memory this process holds now, in bytes (resident set).
std::size_t heldBytes() {
    // The line gives the size in kB. Cutting off the six characters of "VmRSS:" leaves the number,
    // and stoull skips the blanks before it and stops at the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}
#endif

// The processor time this thread has used: a tick's own work, whatever else
// the machine runs meanwhile.
nanoseconds threadTime() {
    // Processor time and not wall time, so time spent waiting for other processes does not count
    // against the tick.
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

// A studio that never pauses: it writes 24 MB of moves as fast as the socket
// takes them. No tick works long, memory stays flat, and the host sees
// balanced gestures that end on the studio's last value.
TEST_F(PluginLive, AStudioThatNeverPausesCannotHoldTheTick) {
    testing::UnixServer studio(temp.path() + "/data/Orvane/LiveLink/studio.sock");
    ASSERT_TRUE(studio.ok());
    const std::string folder = folderWith(kTwo);
    std::ofstream(temp.path() + "/data/Orvane/LiveLink/com.example.live.json")
        << R"({"project": )" << Json(folder).dump() << "}";
    // As in the test above, the 66th tick reads the link file and connects.
    for (int i = 0; i < 66; ++i) plugin.onTimer();
    ASSERT_EQ(plugin.live().liveLink().folder(), folder);
    ASSERT_TRUE(studio.accept());
    EXPECT_EQ(studio.readLine(), "hello com.example.live\n");

    std::string chunk;
    // Repeats lines until the chunk has at least 64 KiB. Gain runs from -12.5 (i = 0) over 0.5 (i
    // = 12) to 11.5 (i = 23), all inside its range, so nothing is clamped; mode cycles through 0,
    // 1 and 2.
    for (int i = 0; chunk.size() < (64u << 10); ++i)
        chunk += "set gain " + std::to_string(i % 24 - 12) + ".5\nset mode " +
                 std::to_string(i % 3) + "\n";
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::size_t sent = 0; sent < (24u << 20); sent += chunk.size())
            if (!studio.send(chunk)) break;
        // Every gain value in the stream ends in .5, so -7.25 can come only from this last line
        // and marks the end of the stream.
        studio.send("set gain -7.25\nset mode 2\n");
        done = true;
    });

    const std::size_t before = heldBytes();
    std::size_t most = before;
    nanoseconds longest{};
    std::vector<std::uint16_t> types;
    std::vector<std::uint32_t> ids;
    std::vector<double> values;
    // Appends to the same three vectors at every call, so a gesture that begins in one flush and
    // ends in a later one is still checked as one history. The vectors stay in step: a gesture
    // event adds 0.0 as its value.
    auto drain = [&] {
        OutputEvents out(1 << 16);
        plugin.flush(nullptr, out.list());
        for (size_t i = 0; i < out.size(); ++i) {
            types.push_back(out.header(i).type);
            const bool value = out.header(i).type == kClapParamValue;
            ids.push_back(value ? out.as<ClapEventParamValue>(i).paramId
                                : out.as<ClapEventParamGesture>(i).paramId);
            values.push_back(value ? out.as<ClapEventParamValue>(i).value : 0.0);
        }
    };
    // A limit, so that a value that never arrives fails the test and does not leave this loop
    // running for ever.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int ticks = 0;
    // "done" says only that the bytes were written; the two values show that the plug-in has also
    // read and applied them.
    while (Clock::now() < deadline &&
           !(done && plugin.paramValue(0) == -7.25 && plugin.paramValue(1) == 2.0)) {
        const nanoseconds start = threadTime();
        plugin.onTimer();
        longest = std::max(longest, threadTime() - start);
        most = std::max(most, heldBytes());
        // Between drains the edits of 20 ticks pile up in the plug-in, so its queue is tested
        // under load too.
        if (++ticks % 20 == 0) drain();  // a host that drains now and then
    }
    // Joined before the ASSERT, which may return from the test: destroying a thread that is still
    // joinable ends the process.
    writer.join();
    ASSERT_EQ(plugin.paramValue(0), -7.25);
    EXPECT_LT(longest, milliseconds(50)) << "the most work in one tick";
    // The limit of 16 MiB is below the 24 MiB sent, so a plug-in that stored the stream would not
    // pass.
    EXPECT_LT(most - before, std::size_t{16} << 20) << "memory grew";

    // The gestures end 300 ms after the last move.
    const auto quiet = Clock::now() + milliseconds(400);
    // Open gestures are closed from the tick, so the ticks must go on during the quiet time; 400
    // ms leaves 100 ms to spare.
    while (Clock::now() < quiet) {
        plugin.onTimer();
        ::usleep(5000);
    }
    drain();
    // Events of both parameters may be mixed in the list, so it is walked once for each id.
    for (const std::uint32_t id : {clapParamId("gain"), clapParamId("mode")}) {
        bool open = false;
        double last = 0;
        for (size_t i = 0; i < types.size(); ++i) {
            if (ids[i] != id) continue;
            if (types[i] == kClapParamGestureBegin) {
                EXPECT_FALSE(open) << "begin inside a gesture";
                open = true;
            } else if (types[i] == kClapParamGestureEnd) {
                EXPECT_TRUE(open) << "end without a begin";
                open = false;
            } else {
                last = values[i];
            }
        }
        EXPECT_FALSE(open) << "a gesture stayed open";
        EXPECT_EQ(last, id == clapParamId("gain") ? -7.25 : 2.0) << "the host's last value";
    }
}

// Does not use the fixture, because its SetUp would call init before the broken project and the
// link file exist.
TEST(PluginLiveInit, ABrokenLinkedProjectAtInitKeepsTheProductsProject) {
    orvane::testing::TempFolder temp;
    testing::ScopedEnv env;
    env.set("HOME", nullptr);
    env.set("XDG_DATA_HOME", (temp.path() + "/data").c_str());
    fs::create_directories(temp.path() + "/data/Orvane/LiveLink");
    fs::create_directories(temp.path() + "/broken");
    // Valid JSON, but a list and not an object, so it is refused as a project and not as text.
    std::ofstream(temp.path() + "/broken/project.json") << "[]";
    std::ofstream(temp.path() + "/data/Orvane/LiveLink/com.example.live.json")
        << R"({"project": )" << Json(temp.path() + "/broken").dump() << "}";
    TestHost host;
    auto product =
        makeProduct(Project::fromJson(Json::parse(projectWith(kTwo)), ""), &findModuleType);
    Plugin plugin(*product, host.host());
    ASSERT_TRUE(plugin.init());
    EXPECT_EQ(plugin.live().liveLink().folder(), temp.path() + "/broken");
    EXPECT_EQ(plugin.live().linkMessage().rfind("Live Link — ", 0), 0u);
    EXPECT_EQ(plugin.paramCount(), 2u);
    const std::string log = testing::readText(temp.path() + "/data/Orvane/Logs/plugin.log");
    // Compares the whole log: first the line that the link is active, then the error, and nothing
    // else.
    EXPECT_EQ(
        log, "Live Link active: " + temp.path() + "/broken\n" + plugin.live().linkMessage() + "\n");

    // Without a per-user folder there is no link at all.
    env.set("XDG_DATA_HOME", nullptr);
    // A second plug-in on the same product and host; HOME is still unset, so no per-user folder
    // can be found.
    Plugin unlinked(*product, host.host());
    ASSERT_TRUE(unlinked.init());
    EXPECT_EQ(unlinked.live().liveLink().folder(), "");
    EXPECT_EQ(unlinked.live().linkMessage(), "");
}

// Reloads, studio-like edits and timer ticks on the main thread while an
// audio thread runs process and sends host parameter events; run under
// ThreadSanitizer as well.
TEST_F(PluginLive, ConcurrencyOfReloadWithProcess) {
    // "same" has the list already loaded and can be swapped in while audio runs; "wider" adds a
    // parameter and changes the order, so it has to wait for deactivation.
    const std::string same = folderWith(kTwo, "same");
    const std::string wider =
        folderWith("[" + kMode + ", " + kGain + ", " +
                       R"({ "id": "w", "min": 0, "max": 1, "default": 0 })" + "]",
                   "wider");
    ASSERT_TRUE(plugin.activate(48000));
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        testing::InputEvents in;
        // The host sets gain in every block while the main thread moves the same parameter, so
        // both threads write one value.
        in.add(testing::paramEvent(0, clapParamId("gain"), -6.0));
        OutputEvents out(1 << 20);
        testing::StereoOutputBlock block(32, &in, &out);
        while (!stop.load()) {
            plugin.process(block.process);
            // Emptied after each block, since the loop runs an unknown number of times.
            out.clear();
        }
    });
    for (int i = 0; i < 60; ++i) {
        // Two reloads of the same list, then one of the wider: i = 0 and 1 are "same", i = 2 is
        // "wider".
        plugin.live().reloadFrom(i % 3 == 2 ? wider : same);
        plugin.live().applyRemoteMoves({{"gain", i % 10 - 5.0}, {"mode", 1.0}}, Clock::now());
        plugin.onTimer();
        // True at i = 19, 39 and 59, so the plug-in is restarted three times.
        if (i % 20 == 19) {
            // The host restarts the plug-in as asked: the wider list goes in.
            stop = true;
            // The audio thread must have left process before the plug-in is deactivated, so it is
            // joined first.
            audio.join();
            plugin.deactivate();
            ASSERT_TRUE(plugin.activate(48000));
            // Cleared before the new thread starts, or its loop would end at once.
            stop = false;
            audio = std::thread([&] {
                OutputEvents out(1 << 20);
                testing::StereoOutputBlock block(32, nullptr, &out);
                while (!stop.load()) {
                    plugin.process(block.process);
                    out.clear();
                }
            });
        }
    }
    stop = true;
    audio.join();
    plugin.deactivate();
    EXPECT_TRUE(host.violations().empty());
    // The id table and the engine's list are separate, and after all reloads they must still have
    // the same length.
    EXPECT_EQ(plugin.paramIds().size(), plugin.paramCount());
}

}  // namespace
}  // namespace orvane::plugin

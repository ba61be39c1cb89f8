/*
 * Drives real engines through the C functions and judges them by what they return and by the
 * samples they render. Small helpers build projects as JSON text, a Handle owns one engine and
 * loads them, and its run() renders stereo blocks with chosen input and events. Tests that expect
 * sound load a project first, then prepare the sample rate, then run blocks. Expected levels are
 * worked out from decibels and compared within a tolerance, while silence is compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/temp_folder.h"
#include "engine/testing/wav_bytes.h"
#include "studio/cabi/orvane_cabi.h"
#include "studio/cabi/testing/taken_text.h"

extern "C" std::size_t ov_test_c_event_size(void);
extern "C" int ov_test_c_fresh_engine_is_silent(void);

namespace {

using Json = nlohmann::json;

using orvane_studio::cabi::testing::take;

// Owns one engine for the length of a test. Copying is forbidden because two copies would destroy
// the same engine twice.
class Handle {
public:
    Handle() : engine_(ov_engine_create()) {}
    ~Handle() { ov_engine_destroy(engine_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Lets a Handle be passed straight to the C functions.
    operator ov_engine*() const { return engine_; }

    // A load without error comes back as nullopt, so tests can tell success from an error text.
    std::optional<std::string> load(const std::string& json, const char* folder = nullptr) {
        return take(ov_engine_load(engine_, json.c_str(), folder));
    }

    // One block of `frames` with every input sample at `level`; the output, both
    // channels one after the other.
    // `count` is the event count passed on, the number of events unless given.
    std::vector<float> run(int frames, float level = 0.0f, const std::vector<ov_event>& events = {},
                           std::optional<int> count = std::nullopt) {
        std::vector<float> in(static_cast<size_t>(frames), level);
        // The outputs start at 1.0 and not at 0, so silence in the result must have been written
        // by the call.
        std::vector<float> left(static_cast<size_t>(frames), 1.0f), right = left;
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        // `count` may differ from the real number of events, which lets a test pass 0 or a
        // negative count together with a filled list.
        ov_engine_process_sc(engine_, inputs, 2, nullptr, 0, outputs, 2, frames, events.data(),
                             count.value_or(static_cast<int>(events.size())));
        // 64 frames give 128 samples, and back() of the result is the last sample of the right
        // channel.
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }

private:
    ov_engine* engine_;
};

// Covers both channels, since run() joins them. Starting from 0 makes a block of exact silence
// compare equal to 0.0f.
float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

Json product() { return {{"id", "com.example.test"}, {"name", "Test"}, {"vendor", "Example"}}; }

// `params` defaults to an empty object, because a default Json value would be written as null.
Json node(const std::string& id, const std::string& type, Json params = Json::object()) {
    return {{"id", id}, {"type", type}, {"params", std::move(params)}};
}

// The 0 under "orvane" is the format version the loader expects; another number is refused, as the
// failed loads below show.
std::string project(Json nodes, Json connections, Json parameters = Json::array()) {
    return Json{{"orvane", 0},
                {"product", product()},
                {"graph", {{"nodes", std::move(nodes)}, {"connections", std::move(connections)}}},
                {"parameters", std::move(parameters)}}
        .dump(2);
}

// in -> gain "g" -> out, with control "volume" (-24..12 dB, default -6) on the gain.
std::string gainProject() {
    // The JSON library reads a braced list as an object when each element is a pair that starts
    // with a string, and as an array otherwise. The outer braces around the control and around its
    // target therefore make arrays of one object.
    return project({node("in", "input"), node("g", "gain"), node("out", "output")},
                   {"in -> g", "g -> out"},
                   {{{"id", "volume"},
                     {"name", "Volume"},
                     {"min", -24},
                     {"max", 12},
                     {"default", -6},
                     {"targets", {{{"node", "g"}, {"param", "gain"}}}}}});
}

// The input node is connected to nothing, so whatever is heard comes from notes.
std::string synthProject() {
    return project({node("in", "input"), node("s", "synth"), node("out", "output")}, {"s -> out"});
}

// With no project loaded, lookups answer -1, values and meters read 0 and settings are refused,
// all without an error, so a caller need not ask first whether a project is there.
TEST(EngineHandle, FreshEngineIsEmptyAndSilent) {
    Handle engine;
    EXPECT_FALSE(ov_engine_is_instrument(engine));
    EXPECT_FALSE(ov_engine_has_sidechain(engine));
    EXPECT_EQ(ov_engine_param_index(engine, "volume"), -1);
    EXPECT_EQ(ov_engine_param_index(engine, ""), -1);
    EXPECT_EQ(ov_engine_meter_slot(engine, "out.peak"), -1);
    EXPECT_EQ(ov_engine_latency(engine), 0);
    EXPECT_EQ(ov_engine_read_meter(engine, -1), 0.0f);
    EXPECT_EQ(ov_engine_param(engine, 0), 0.0);
    EXPECT_FALSE(ov_engine_set_node_param(engine, "g", "gain", 1.0));

    // Both a note and an input signal are sent, to show that neither reaches the output.
    const std::vector<ov_event> note = {{OV_EVENT_NOTE_ON, 0, 60, 1.0f}};
    const std::vector<float> out = engine.run(64, 0.5f, note);
    ASSERT_EQ(out.size(), 128u);
    for (float s : out) ASSERT_EQ(s, 0.0f) << "64 frames of exact silence before any load";

    // Null channel entries are skipped.
    std::vector<float> left(64, 1.0f);
    float* outputs[2] = {left.data(), nullptr};
    // Inputs, sidechain and events may be null when their counts are 0, and the second output is
    // null while the count says 2.
    ov_engine_process_sc(engine, nullptr, 0, nullptr, 0, outputs, 2, 64, nullptr, 0);
    EXPECT_EQ(peak(left), 0.0f);

    ov_engine_destroy(nullptr);  // ignored
    ov_string_free(nullptr);     // ignored
}

// The event size seen from C must equal the 16 bytes that the C++ side asserts, or an array of
// events would be read at the wrong steps.
TEST(EngineHandle, HeaderIsPlainC) {
    EXPECT_EQ(ov_test_c_event_size(), 16u);
    EXPECT_EQ(ov_test_c_fresh_engine_is_silent(), 1);
}

TEST(EngineHandle, LoadedProjectAnswersThroughTheHandle) {
    Handle engine;
    ASSERT_EQ(engine.load(gainProject()), std::nullopt);
    ov_engine_prepare(engine, 48000.0);

    EXPECT_EQ(ov_engine_param_index(engine, "volume"), 0);
    // The lookup goes by id and respects case; "Volume" is only the name shown for the control.
    EXPECT_EQ(ov_engine_param_index(engine, "Volume"), -1);
    EXPECT_EQ(ov_engine_param(engine, 0), -6.0);
    EXPECT_EQ(ov_engine_cpp(engine)->parameterIndex("volume"), 0) << "the same engine object";
    EXPECT_FALSE(ov_engine_is_instrument(engine));
    EXPECT_FALSE(ov_engine_has_sidechain(engine));

    // -6 dB of a 0.5 input.
    const float level = 0.5f * std::pow(10.0f, -6.0f / 20.0f);
    // 0.5 times 10^(-0.3) is about 0.2506.
    EXPECT_NEAR(engine.run(256, 0.5f).back(), level, 1e-4);
    const int slot = ov_engine_meter_slot(engine, "out.peak");
    ASSERT_GE(slot, 0);
    // The meter holds the peak of the whole block, so a match here also means that no earlier
    // sample was noticeably louder than the last one.
    EXPECT_NEAR(ov_engine_read_meter(engine, slot), level, 1e-4);
    EXPECT_EQ(ov_engine_read_meter(engine, slot), 0.0f) << "a peak is reset by reading it";
    EXPECT_EQ(ov_engine_meter_slot(engine, "g.missing"), -1);

    // Values are stored as given; indexes outside 0..511 are ignored.
    ov_engine_set_param(engine, 0, 100.0);
    // 100 lies far above the control's maximum of 12, so the range is not enforced by the call.
    EXPECT_EQ(ov_engine_param(engine, 0), 100.0);
    ov_engine_set_param(engine, 512, 3.0);
    ov_engine_set_param(engine, -1, 3.0);
    // Reading at an ignored index gives 0 and not the 3.0 written just before.
    EXPECT_EQ(ov_engine_param(engine, 512), 0.0);
    EXPECT_EQ(ov_engine_param(engine, -1), 0.0);

    // True needs both a known node and a known setting; the two calls below each miss one of them.
    EXPECT_TRUE(ov_engine_set_node_param(engine, "g", "gain", -12.0));
    EXPECT_FALSE(ov_engine_set_node_param(engine, "g", "nothing", 0.0));
    EXPECT_FALSE(ov_engine_set_node_param(engine, "x", "gain", 0.0));
    ov_engine_collect_garbage(engine);
}

// One engine loads both projects in turn, so the flags must be replaced by the second load and not
// added up.
TEST(EngineHandle, FlagsAndLatencyFollowTheGraph) {
    Handle engine;
    ASSERT_EQ(engine.load(synthProject()), std::nullopt);
    EXPECT_TRUE(ov_engine_is_instrument(engine));
    EXPECT_FALSE(ov_engine_has_sidechain(engine));

    // "key -> c.sc" leads the sidechain node into the compressor's second input, so the graph has
    // a sidechain and no instrument.
    const std::string ducker =
        project({node("in", "input"), node("key", "sidechain"),
                 node("c", "compressor", {{"lookahead", 5}}), node("out", "output")},
                {"in -> c", "key -> c.sc", "c -> out"});
    ASSERT_EQ(engine.load(ducker), std::nullopt);
    ov_engine_prepare(engine, 48000.0);
    EXPECT_FALSE(ov_engine_is_instrument(engine));
    EXPECT_TRUE(ov_engine_has_sidechain(engine));
    // 0.005 s times 48000 frames per second is 240 frames, so the result depends on the rate set
    // just before.
    EXPECT_EQ(ov_engine_latency(engine), 240) << "5 ms of lookahead at 48 kHz";
    // The lookahead decides the latency, so it is refused as a change to the running graph.
    EXPECT_FALSE(ov_engine_set_node_param(engine, "c", "lookahead", 1.0)) << "structural";
    EXPECT_GE(ov_engine_meter_slot(engine, "c.gr"), 0);
}

// Each case starts with an engine that is playing a changed value, then checks that the control,
// its value and the sound all survive the refused load.
TEST(EngineHandle, FailedLoadsKeepThePreviousProject) {
    const std::string notJson = "project.json is not valid JSON: ";
    std::string tooManyParameters;
    {
        Json list = Json::array();
        // 513 is one more than the 512 controls an engine holds, at indexes 0 to 511.
        for (int i = 0; i < 513; ++i) list.push_back({{"id", "p" + std::to_string(i)}});
        tooManyParameters =
            project({node("in", "input"), node("out", "output")}, {"in -> out"}, std::move(list));
    }
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // exact, or a prefix when `prefixOnly`
        bool prefixOnly;
    };
    // The 100000 nested brackets have to be stopped by the level limit, since following them by
    // recursion could exhaust the stack. 1e999 is valid JSON grammar but beyond the largest
    // double, about 1.8e308.
    const Case cases[] = {
        {"not JSON", "{\"orvane\": 0,", notJson, true},
        {"empty text", "", notJson, true},
        {"text after the value", R"({"orvane": 0} x)", notJson, true},
        {"comments are not accepted", "{\"orvane\": 0 // note\n}", notJson, true},
        {"a number beyond a double", R"({"orvane": 1e999})", notJson, true},
        {"nested too deeply", std::string(100000, '[') + std::string(100000, ']'),
         notJson + "nested deeper than 512 levels", false},
        {"invalid project", R"({"orvane": 1})", "$.orvane: unsupported format version (expected 0)",
         false},
        {"unknown module type", project({node("x", "nothing")}, Json::array()), "$.graph.nodes[0]",
         true},
        {"more than 512 parameters", tooManyParameters, "$.parameters", true},
    };
    for (const Case& c : cases) {
        Handle engine;
        ASSERT_EQ(engine.load(gainProject()), std::nullopt);
        ov_engine_prepare(engine, 48000.0);
        // Moved away from the start value of -6, so that an engine falling back to its defaults
        // would be noticed.
        ov_engine_set_param(engine, 0, -12.0);
        const float level = 0.5f * std::pow(10.0f, -12.0f / 20.0f);
        // 8192 frames, about 0.17 s at 48 kHz, give the gain time to reach its new value. The
        // level is then about 0.1256, half of what -6 dB gives.
        ASSERT_NEAR(engine.run(8192, 0.5f).back(), level, 1e-4) << "settled at -12 dB";

        const std::optional<std::string> error = engine.load(c.text);
        ASSERT_TRUE(error.has_value()) << c.name;
        // Where the rest of the message varies, the fixed beginning is compared and something must
        // follow it.
        if (c.prefixOnly) {
            EXPECT_EQ(error->substr(0, c.error.size()), c.error) << c.name << ": " << *error;
            EXPECT_GT(error->size(), c.error.size()) << c.name << ": the reason follows";
        } else {
            EXPECT_EQ(*error, c.error) << c.name;
        }

        EXPECT_EQ(ov_engine_param_index(engine, "volume"), 0) << c.name;
        EXPECT_EQ(ov_engine_param(engine, 0), -12.0) << c.name << ": the value is put back";
        // A short block is enough because the gain has already settled; a graph started anew at -6
        // dB would give about 0.2506.
        EXPECT_NEAR(engine.run(256, 0.5f).back(), level, 1e-4) << c.name << ": still playing";
    }
}

// Both loads must fail with the same text, so null and "" lead to the same search for the file.
// The third load differs only in its folder and succeeds.
TEST(EngineHandle, NullBaseFolderIsTheEmptyFolder) {
    const std::string reverb =
        Json{{"orvane", 0},
             {"product", product()},
             {"graph",
              {{"nodes",
                {node("in", "input"),
                 {{"id", "r"}, {"type", "reverb"}, {"data", {{"ir", "impulse.wav"}}}},
                 node("out", "output")}},
               {"connections", {"in -> r", "r -> out"}}}}}
            .dump();
    Handle withNull, withEmpty, withFolder;
    const std::optional<std::string> nullError = withNull.load(reverb, nullptr);
    ASSERT_TRUE(nullError.has_value()) << "no impulse.wav in the working folder";
    EXPECT_EQ(nullError, withEmpty.load(reverb, ""));

    orvane::testing::TempFolder folder;
    folder.write("impulse.wav", orvane::testing::floatWav({1.0f, 0.5f, 0.25f}));
    EXPECT_EQ(withFolder.load(reverb, folder.path().c_str()), std::nullopt)
        << "the base folder is where the project's files are found";
}

// The first note of a fresh synth project, rendered for 256 frames.
float notePeak(const std::vector<ov_event>& events, int count) {
    // A new engine for each call, so no note is left over from the case before. The check is an
    // EXPECT because the fatal ASSERT form cannot be used in a function that returns a value.
    Handle engine;
    EXPECT_EQ(engine.load(synthProject()), std::nullopt);
    ov_engine_prepare(engine, 48000.0);
    return peak(engine.run(256, 0.0f, events, count));
}

TEST(EngineHandle, BlockEventsAreLimitedAndClamped) {
    const ov_event noteOn = {OV_EVENT_NOTE_ON, 0, 60, 1.0f};
    // Pitch bends make no sound of their own, so they can fill a block without hiding whether the
    // note got through.
    const ov_event bend = {OV_EVENT_PITCH_BEND, 0, 0, 0.0f};
    // resize fills the places after the bends with notes: (255, 256) puts one note in the last
    // place that passes, and (256, 300) puts 44 notes behind the limit.
    auto bendsThenNote = [&](int bends, int total) {
        std::vector<ov_event> events(static_cast<size_t>(bends), bend);
        events.resize(static_cast<size_t>(total), noteOn);
        return events;
    };
    struct Case {
        const char* name;
        std::vector<ov_event> events;
        int count;
        bool sounds;
    };
    // The case with kind 9 sends its note and all notes off at the same offset, so the order in
    // the list decides and the block is exactly silent.
    const Case cases[] = {
        {"a note on sounds", {noteOn}, 1, true},
        {"a count of 0 passes none", {noteOn}, 0, false},
        {"a negative count passes none", {noteOn}, -5, false},
        {"kind -3 is a note on", {{-3, 0, 60, 1.0f}}, 1, true},
        {"kind 9 is all notes off", {noteOn, {9, 0, 0, 0.0f}}, 2, false},
        {"the 256th event passes", bendsThenNote(255, 256), 256, true},
        {"events after the 256th are ignored", bendsThenNote(256, 300), 300, false},
    };
    for (const Case& c : cases) {
        const float p = notePeak(c.events, c.count);
        // An absent note must give exact zeros, while a sounding one only has to rise clearly
        // above zero, since its exact level is not the point.
        if (c.sounds)
            EXPECT_GT(p, 1e-3f) << c.name;
        else
            EXPECT_EQ(p, 0.0f) << c.name;
    }
}

TEST(EngineHandle, SentEventsArriveWithTheNextBlock) {
    Handle engine;
    ASSERT_EQ(engine.load(synthProject()), std::nullopt);
    ov_engine_prepare(engine, 48000.0);
    // The engine is silent before the event is sent, so the sound in the next block can come only
    // from it.
    EXPECT_EQ(peak(engine.run(256)), 0.0f);

    ov_engine_send_event(engine, -3, 60, 1.0f);  // a note on
    EXPECT_GT(peak(engine.run(256)), 1e-3f);
    EXPECT_GT(peak(engine.run(256)), 1e-3f) << "the note is held";
    // 42 is above the last kind and is limited to all notes off, just as -3 above became a note
    // on.
    ov_engine_send_event(engine, 42, 0, 0.0f);  // all notes off
    EXPECT_EQ(peak(engine.run(256)), 0.0f);
}

// Covers sending an event, setting a value, rendering and reading a meter. An allocation may wait
// on a lock or on the system, which would interrupt the sound.
TEST(EngineHandle, AudioSideCallsAllocateNothing) {
    Handle engine;
    ASSERT_EQ(engine.load(synthProject()), std::nullopt);
    ov_engine_prepare(engine, 48000.0);
    std::vector<ov_event> events;
    // 300 events go past the limit of 256, so dropping the surplus is measured too. The events
    // that pass have offsets 0 to 255, one for each frame of the block.
    for (int i = 0; i < 300; ++i)
        events.push_back(
            {i % 2 ? OV_EVENT_NOTE_OFF : OV_EVENT_NOTE_ON, i % 256, 40 + i % 40, 0.8f});
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    // Looked up once beforehand, so the measured part holds only the calls made for each block.
    const int slot = ov_engine_meter_slot(engine, "out.peak");
    ASSERT_GE(slot, 0);
    auto block = [&] {
        ov_engine_send_event(engine, OV_EVENT_MOD_WHEEL, 0, 0.5f);
        ov_engine_set_param(engine, 0, 1.0);
        ov_engine_process_sc(engine, nullptr, 0, nullptr, 0, outputs, 2, 256, events.data(), 300);
        return ov_engine_read_meter(engine, slot);
    };
    // Four blocks run before counting begins, so work done only once at the start is not counted.
    for (int i = 0; i < 4; ++i) block();  // warm
    float sum = 0.0f;
    {
        // Counts only within these braces. The loop just adds numbers and checks nothing, because
        // the test macros could allocate themselves.
        orvane::testing::AllocationCounter counter;
        for (int i = 0; i < 50; ++i) sum += block();
        EXPECT_EQ(counter.count(), 0);
    }
    // Without this the test would also pass for an engine that rendered nothing at all.
    EXPECT_GT(sum, 0.0f) << "the blocks played notes";
}

}  // namespace

// Processing in the built shell through the test host: engine runs split at
// event times, note and MIDI events, transport, buffers, and no allocation.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "engine/testing/allocation_counter.h"
#include "plugin/clap/param_ids.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/shell_fixture.h"

namespace orvane::plugin::testing {
namespace {

using Runs = std::vector<int>;

// Each test runs a plug-in whose one engine module notes how it was called. The fixture then talks
// to that module directly: it takes a second handle on the shared library the shell has loaded and
// reads the record through plain function pointers, past the CLAP interface.
class ShellProcess : public ShellFixture {
protected:
    // The order matters: the module must be installed before the shell loads the project, and the
    // dlopen below finds it only once the shell has loaded it.
    void SetUp() override {
        const std::string pack = installRunRecorder();
        ASSERT_TRUE(host.load(makeClap(kRecorderProject))) << host.error();
        ASSERT_TRUE(host.createPlugin()) << host.error();
        ASSERT_TRUE(host.activate());
        // RTLD_NOLOAD opens nothing new and gives a handle only if the library is already in the
        // process. A null handle therefore means the shell did not load the module, and a valid
        // one reaches the same static data the engine writes to.
        recorder = dlopen(pack.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(recorder, nullptr);
        readRuns = reinterpret_cast<int (*)(int*, int)>(dlsym(recorder, "orvane_test_runs"));
        clearRuns = reinterpret_cast<void (*)()>(dlsym(recorder, "orvane_test_runs_clear"));
        readTransport = reinterpret_cast<void (*)(double*, double*, bool*)>(
            dlsym(recorder, "orvane_test_transport"));
    }
    // GoogleTest runs this even when an ASSERT in SetUp stopped early, so the handle may still be
    // null. The dlclose gives back only the reference taken in SetUp.
    void TearDown() override {
        if (recorder) dlclose(recorder);
    }

    // Processes one block and returns the frame count of every engine call made for it, in order.
    // Clearing the record first keeps runs of earlier blocks out of the result.
    Runs runsOf(std::uint32_t frames, const InputEvents& events,
                const ClapEventTransport* transport = nullptr) {
        clearRuns();
        TestHost::Block block;
        block.frames = frames;
        // One port with two empty channels; TestHost::process grows each channel to the block's
        // frame count.
        block.inputs = {{{}, {}}};
        block.outputs = {{{}, {}}};
        block.events = &events;
        block.transport = transport;
        EXPECT_EQ(host.process(block), kClapProcessContinue);
        // Room for 4096 entries is handed over, then the vector is cut to the count the module
        // reports.
        Runs runs(4096);
        runs.resize(static_cast<size_t>(readRuns(runs.data(), 4096)));
        return runs;
    }

    double value(const char* id) {
        double v = -1;
        const auto* params = host.extension<ClapPluginParams>("clap.params");
        EXPECT_TRUE(params->getValue(host.plugin(), clapParamId(id), &v));
        return v;
    }

    TestHost host;
    void* recorder = nullptr;
    int (*readRuns)(int*, int) = nullptr;
    void (*clearRuns)() = nullptr;
    void (*readTransport)(double*, double*, bool*) = nullptr;
};

// Two rules decide the expected runs: the shell starts a new run at each distinct event time
// inside the block, and each run is then cut into pieces of at most 32 frames.
TEST_F(ShellProcess, RunsSplitAtEventTimes) {
    const std::uint32_t p = clapParamId("p");
    struct Case {
        const char* why;
        std::vector<std::uint32_t> times;
        Runs runs;  // the engine itself runs at most 32 frames at a time
    };
    // For events at 0 and 100 in 256 frames, time 0 makes no empty run. The first 100 frames give
    // 32, 32, 32, 4 and the other 156 give four times 32 and then 28. For times 1 and 2, two runs
    // of one frame are followed by 254 frames, which is seven times 32 and then 30.
    const Case cases[] = {
        {"no events: one engine call", {}, {32, 32, 32, 32, 32, 32, 32, 32}},
        {"events at 0 and 100", {0, 100}, {32, 32, 32, 4, 32, 32, 32, 32, 28}},
        {"two events at one time", {100, 100}, {32, 32, 32, 4, 32, 32, 32, 32, 28}},
        {"event at the last frame", {255}, {32, 32, 32, 32, 32, 32, 32, 31, 1}},
        {"event at the block's end", {256}, {32, 32, 32, 32, 32, 32, 32, 32}},
        {"events past the end", {300, 400}, {32, 32, 32, 32, 32, 32, 32, 32}},
        {"three runs", {1, 2}, {1, 1, 32, 32, 32, 32, 32, 32, 32, 30}},
    };
    for (const Case& c : cases) {
        InputEvents events;
        for (std::uint32_t t : c.times) events.add(paramEvent(t, p, 2.0));
        EXPECT_EQ(runsOf(256, events), c.runs) << c.why;
    }
}

TEST_F(ShellProcess, EventsPastTheBlockChangeParametersFromTheNextBlockOn) {
    const std::uint32_t p = clapParamId("p");
    InputEvents events;
    events.add(paramEvent(300, p, 7.0));
    // The event lies past the 64 frames, so it splits nothing, yet its value is applied by the
    // time the call returns. The brackets keep the comma in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(runsOf(64, events), (Runs{32, 32}));
    EXPECT_EQ(value("p"), 7.0);

    // A block of zero frames makes no engine call but must still take its events.
    InputEvents zero;
    zero.add(paramEvent(0, p, 3.0));
    EXPECT_EQ(runsOf(0, zero), Runs{});
    EXPECT_EQ(value("p"), 3.0);

    // An id that belongs to no parameter is skipped and must not disturb the values already set.
    InputEvents unknown;
    unknown.add(paramEvent(0, clapParamId("nope"), 9.0));
    runsOf(16, unknown);
    EXPECT_EQ(value("p"), 3.0);
}

TEST_F(ShellProcess, TransportReachesTheModules) {
    ClapEventTransport transport{};
    transport.header = {sizeof transport, 0, 0, kClapTransport, 0};
    transport.flags =
        kClapTransportHasTempo | kClapTransportHasBeatsTimeline | kClapTransportIsPlaying;
    transport.tempo = 140;
    // CLAP gives beat positions in fixed point with 2^31 units to the beat, so 2.5 beats are
    // 5368709120 units. Both 2.5 and the factor are exact in binary, which is why the test can
    // compare with 2.5 exactly.
    transport.songPosBeats = static_cast<std::int64_t>(2.5 * 2147483648.0);
    InputEvents none;
    runsOf(32, none, &transport);
    double tempo = 0, beats = 0;
    bool playing = false;
    readTransport(&tempo, &beats, &playing);
    EXPECT_EQ(tempo, 140.0);
    EXPECT_EQ(beats, 2.5);
    EXPECT_TRUE(playing);

    // Out-of-range tempo is refused by the engine; no beats flag leaves the position.
    transport.flags = kClapTransportHasTempo;
    transport.tempo = 5000;
    runsOf(32, none, &transport);
    readTransport(&tempo, &beats, &playing);
    EXPECT_EQ(tempo, 140.0);
    EXPECT_EQ(beats, 2.5);
}

// The port has ten channels. The outputs start at 7.0, a value the plug-in would not write for an
// input of 0.5, so finding it in channels 8 and 9 shows that they were left alone.
TEST_F(ShellProcess, OnlyTheFirstEightChannelsAreUsed) {
    TestHost::Block block;
    block.frames = 16;
    block.inputs = {std::vector<std::vector<float>>(10, std::vector<float>(16, 0.5f))};
    block.outputs = {std::vector<std::vector<float>>(10, std::vector<float>(16, 7.0f))};
    host.process(block);
    EXPECT_EQ(block.outputs[0][0][15], 0.5f);  // passed through
    EXPECT_EQ(block.outputs[0][8][0], 7.0f);
    EXPECT_EQ(block.outputs[0][9][15], 7.0f);
}

// Peak of one output block of the instrument after `events`.
class ShellInstrument : public ShellFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.load(exampleClap("instrument"))) << host.error();
        ASSERT_TRUE(host.createPlugin());
        ASSERT_TRUE(host.activate());
    }
    // Runs one block without audio inputs and returns the largest absolute sample over both
    // channels. It moves the instrument on by `frames`, so successive calls hear successive
    // stretches of sound.
    float peakAfter(const InputEvents& events, std::uint32_t frames = 512) {
        TestHost::Block block;
        block.frames = frames;
        block.outputs = {{{}, {}}};
        block.events = &events;
        host.process(block);
        float peak = 0;
        for (const auto& channel : block.outputs[0])
            for (float v : channel) peak = std::max(peak, std::fabs(v));
        return peak;
    }
    float peakOfNext() { return peakAfter(InputEvents()); }
    TestHost host;
};

TEST_F(ShellInstrument, NotesFromClapAndMidiEvents) {
    EXPECT_EQ(peakOfNext(), 0.0f);
    struct Case {
        const char* why;
        std::function<void(InputEvents&)> add;
        bool sounds;
    };
    // Status 0x91 is a note-on for the second MIDI channel, and with velocity 0 MIDI treats it as
    // a note-off. Time 512 equals the block length and is thus the first time outside it; such a
    // note must not sound in the next block either.
    const Case cases[] = {
        {"CLAP note on", [](InputEvents& e) { e.add(noteEvent(kClapNoteOn, 0, 60, 0.8)); }, true},
        {"CLAP note on with velocity 0",
         [](InputEvents& e) { e.add(noteEvent(kClapNoteOn, 0, 60, 0.0)); }, false},
        {"MIDI note on", [](InputEvents& e) { e.add(midiEvent(0, 0x90, 60, 100)); }, true},
        {"MIDI note on with velocity 0", [](InputEvents& e) { e.add(midiEvent(0, 0x91, 60, 0)); },
         false},
        {"note on past the block",
         [](InputEvents& e) { e.add(noteEvent(kClapNoteOn, 512, 60, 0.8)); }, false},
        {"note in another event space",
         [](InputEvents& e) {
             ClapEventNote n = noteEvent(kClapNoteOn, 0, 60, 0.8);
             // Event types have meaning only within their space, so the shell must not read this
             // event as a core note although type and size match.
             n.header.spaceId = 3;
             e.add(n);
         },
         false},
    };
    for (const Case& c : cases) {
        InputEvents events;
        c.add(events);
        peakAfter(events);
        // The following block tells whether a voice is playing.
        EXPECT_EQ(peakOfNext() > 1e-4f, c.sounds) << c.why;
        InputEvents off;
        // Controller 123 is All Notes Off. The reset after it removes whatever still rings, so the
        // next case starts from exact silence.
        off.add(midiEvent(0, 0xB0, 123, 0));
        peakAfter(off);
        host.plugin()->reset(host.plugin());
        EXPECT_EQ(peakOfNext(), 0.0f) << c.why;
    }
}

TEST_F(ShellInstrument, ProcessDoesNotAllocate) {
    // Blocks built once, outside the counted section.
    InputEvents events;
    // Keys run from 40 to 79 and then start again. The latest time is 63 * 4 + 2 = 254, so all
    // these events fall inside the block of 256 frames.
    for (int i = 0; i < 64; ++i) {
        events.add(midiEvent(static_cast<std::uint32_t>(i * 4), 0x90,
                             static_cast<std::uint8_t>(40 + i % 40), 90));
        events.add(noteEvent(kClapNoteOff, static_cast<std::uint32_t>(i * 4 + 2),
                             static_cast<std::int16_t>(40 + i % 40), 0));
        events.add(
            paramEvent(static_cast<std::uint32_t>(i * 4 + 1), clapParamId("cutoff"), 1000.0));
    }
    // Pitch bend with a high byte of 90 is 90 * 128 = 11520, above the centre of 8192. The next
    // event presses the sustain pedal, controller 64.
    events.add(midiEvent(200, 0xE0, 0, 90));
    events.add(midiEvent(201, 0xB0, 64, 127));
    ClapEventTransport transport{};
    transport.header = {sizeof transport, 0, 0, kClapTransport, 0};
    transport.flags =
        kClapTransportHasTempo | kClapTransportHasBeatsTimeline | kClapTransportIsPlaying;
    transport.tempo = 128;
    OutputEvents out;
    // TestHost::process builds vectors on each call, which the counter could pick up, so this test
    // prepares one ClapProcess and passes it to the plug-in directly.
    StereoOutputBlock prepared(256, &events, &out);
    ClapProcess& block = prepared.process;
    block.transport = &transport;
    const ClapPlugin* p = host.plugin();
    p->process(p, &block);  // warm-up: voices and first runs
    long during = 0;
    {
        orvane::testing::AllocationCounter counter;
        for (int i = 0; i < 20; ++i) {
            // Moves the song on by one beat per block; `block` points at this struct, so the
            // plug-in sees the new position.
            transport.songPosBeats += 1ll << 31;
            p->process(p, &block);
        }
        // Read before the check below, so that nothing GoogleTest does can add to the count.
        during = counter.count();
    }
    EXPECT_EQ(during, 0);
    // The counter sees allocations made inside the shell library.
    std::string state;
    // A positive control: if saving state counted nothing, the zero above would prove nothing.
    orvane::testing::AllocationCounter counter;
    ASSERT_TRUE(host.saveState(state));
    EXPECT_GT(counter.count(), 0);
}

// Process on an audio thread while the main thread reads and writes
// parameters and state; run under ThreadSanitizer as well.
TEST_F(ShellInstrument, ConcurrencyOfProcessWithParamsAndState) {
    std::atomic<bool> stop{false};
    // The events and the block belong to the audio thread alone; what the two threads share is the
    // plug-in, the host and the stop flag.
    std::thread audio([&] {
        InputEvents events;
        events.add(midiEvent(0, 0x90, 60, 100));
        events.add(paramEvent(10, clapParamId("cutoff"), 2000.0));
        StereoOutputBlock block(128, &events);
        const ClapPlugin* p = host.plugin();
        while (!stop.load()) p->process(p, &block.process);
    });
    const auto* params = host.extension<ClapPluginParams>("clap.params");
    std::string state;
    for (int i = 0; i < 200; ++i) {
        double v = 0;
        params->getValue(host.plugin(), clapParamId("cutoff"), &v);
        ASSERT_TRUE(host.saveState(state, 4096));
        ASSERT_TRUE(host.loadState(state, 4096));
        host.fireTimers();
    }
    stop = true;
    // The join comes before the check so that no process call can still add a violation. The
    // streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    audio.join();
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

}  // namespace
}  // namespace orvane::plugin::testing

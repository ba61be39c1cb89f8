/*
 * Tests the offline renderer at three levels: parseOptions and writeFloatWav on their own,
 * renderProject inside the test process, and the built command run through a shell by runRender.
 * Tests that touch files work in a temporary folder of their own, where runRender also leaves the
 * captured stderr. Sound is compared sample by sample where the expected values are known, and
 * otherwise by its level or by the strength of single frequencies.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/dsp/audio_file.h"
#include "engine/testing/signal.h"
#include "engine/testing/temp_folder.h"
#include "engine/tools/offline_render.h"
#include "engine/tools/render_options.h"
#include "engine/tools/wav_writer.h"

namespace fs = std::filesystem;
using namespace orvane::render;

namespace {

using TempDir = orvane::testing::TempFolder;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Runs orvane-render, stopped after 10 seconds (exit code 124); returns the
// exit code and what it printed to stderr.
int runRender(const std::string& args, std::string& err, const TempDir& dir) {
    std::string errFile = dir.file("stderr.txt");
    // args is pasted into the shell line as it is, so the shell splits it at spaces. stdout is
    // dropped; stderr goes to a file because std::system hands back nothing but a status.
    std::string cmd =
        "timeout 10 " + std::string(ORVANE_RENDER_EXE) + " " + args + " >/dev/null 2>" + errFile;
    int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    err = ss.str();
    // WEXITSTATUS has a meaning only after a normal exit. Any other end gives -1, which matches
    // neither of the codes the tests expect, 0 and 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One inverting gain between input and output. The control "vol" drives that gain and stands at
// its default of -6, so the expected output is the input times about -0.501.
const char* kGainProject = R"({
  "orvane": 0,
  "product": {"id": "t.gain", "name": "Gain", "vendor": "T"},
  "graph": {
    "nodes": [{"id": "in", "type": "input"}, {"id": "g", "type": "gain", "params": {"invert": "on"}},
              {"id": "out", "type": "output"}],
    "connections": ["in -> g", "g -> out"]
  },
  "parameters": [{"id": "vol", "min": -24, "max": 12, "default": -6,
                  "targets": [{"node": "g", "param": "gain"}]}]
})";

}  // namespace

// The first note leaves out its velocity and must get the default 0.8, while the second gives all
// four fields. The second parse, with nothing but a project, shows the defaults of the other
// options.
TEST(RenderOptions, ParsesEveryOptionAndDefaults) {
    Options o = parseOptions({"proj", "-o", "out.wav", "-i", "in.aiff", "--rate", "44100",
                              "--block", "70", "--seconds", "1.5", "--tempo", "90", "--note",
                              "60:0:1", "--note", "64:0.5:0.25:0.3"});
    EXPECT_EQ(o.project, "proj");
    EXPECT_EQ(o.output, "out.wav");
    EXPECT_EQ(o.input, "in.aiff");
    EXPECT_EQ(*o.rate, 44100);
    EXPECT_EQ(o.block, 70);
    EXPECT_EQ(*o.seconds, 1.5);
    EXPECT_EQ(o.tempo, 90);
    ASSERT_EQ(o.notes.size(), 2u);
    EXPECT_FLOAT_EQ(o.notes[0].velocity, 0.8f);
    EXPECT_EQ(o.notes[1].key, 64);
    EXPECT_FLOAT_EQ(o.notes[1].velocity, 0.3f);

    Options d = parseOptions({"proj"});
    EXPECT_EQ(d.block, 256);
    EXPECT_EQ(d.tempo, 120);
    EXPECT_FALSE(d.rate.has_value());
}

// The whole message is compared, since it is the text the user gets to read. The two --block cases
// reach different parts of one condition: 0 is below the range, 2.5 is inside it but not whole.
TEST(RenderOptions, RefusesBadArgumentsWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "missing PROJECT"},
        {{"p", "-o"}, "-o: missing value"},
        {{"p", "-o", "x", "--rate", "fast"}, "--rate: 'fast' is not a number"},
        {{"p", "-o", "x", "--block", "0"}, "--block: must be a whole number from 1 to 65536"},
        {{"p", "-o", "x", "--block", "2.5"}, "--block: must be a whole number from 1 to 65536"},
        {{"p", "-o", "x", "--tempo", "1000"}, "--tempo: must lie strictly between 1 and 1000"},
        {{"p", "-o", "x", "--note", "60:1"},
         "--note: '60:1' must look like KEY:START_S:LENGTH_S[:VELOCITY]"},
        {{"p", "-o", "x", "--note", "128:0:1"},
         "--note: key '128' must be a whole number 0 to 127"},
        {{"p", "-o", "x", "--note", "60:0:1:2"}, "--note: velocity must lie between 0 and 1"},
        {{"p", "--seconds", "1"}, "-i, --note and --seconds need -o OUT.wav"},
        {{"p", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"p", "q"}, "unexpected argument 'q'"},
    };
    for (const Case& c : cases) {
        try {
            parseOptions(c.args);
            // ADD_FAILURE records the missing exception and lets the loop go on to the remaining
            // cases.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(WavWriter, FloatStereoReadsBackExactly) {
    TempDir dir;
    // Values beyond 1 in size and the tiny 1e-8 would not survive clipping or a conversion to
    // 16-bit integers. The channels differ, so a swap would show as well.
    std::vector<float> l = {0.0f, 0.5f, -1.25f, 1e-8f}, r = {1.0f, -0.5f, 2.0f, -3.0f};
    writeFloatWav(dir.file("x.wav"), l, r, 44100);
    auto data = orvane::dsp::loadAudioFile(dir.file("x.wav"));
    EXPECT_EQ(data->sampleRate, 44100);
    EXPECT_EQ(data->left, l);
    EXPECT_EQ(data->right, r);
    // The suffix must stay the same as the one in writeFloatWav; with another name this check
    // would pass without testing anything.
    EXPECT_FALSE(fs::exists(dir.file("x.wav.tmp-orvane")));
}

TEST(WavWriter, UnwritablePathFailsAndLeavesNothing) {
    TempDir dir;
    std::vector<float> l(4), r(4);
    // The folder "missing" does not exist, so opening the temporary file already fails. The next
    // check shows that the writer does not create the folder either.
    EXPECT_THROW(writeFloatWav(dir.file("missing/x.wav"), l, r, 48000), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

TEST(OfflineRender, GainProjectScalesTheInputByTheControlDefault) {
    TempDir dir;
    writeText(dir.file("project.json"), kGainProject);
    std::vector<float> l(1000), r(1000);
    for (size_t i = 0; i < l.size(); ++i) {
        // The channels differ in height and in frequency, so swapped or mixed channels cannot pass
        // the comparison below.
        l[i] = 0.5f * std::sin(0.05f * i);
        r[i] = 0.25f * std::cos(0.03f * i);
    }
    writeFloatWav(dir.file("in.wav"), l, r, 48000);

    Options o;
    o.project = dir.path();
    o.input = dir.file("in.wav");
    o.output = dir.file("out.wav");
    // 1000 frames are not a multiple of 70: 14 blocks cover 980 frames and 20 are left, so a short
    // remainder has to come out right too.
    o.block = 70;
    Rendered out = renderProject(o);
    // Stops the test on a mismatch, because the loop below indexes the output by the input's
    // length.
    ASSERT_EQ(out.left.size(), l.size());
    // The factor 0.05 is 1/20, which turns decibels into an amplitude: 10 to the power -0.3 is
    // about 0.501.
    const float g = -std::pow(10.0f, -6.0f * 0.05f);  // -6 dB, inverted
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_FLOAT_EQ(out.left[i], l[i] * g) << i;
        ASSERT_FLOAT_EQ(out.right[i], r[i] * g) << i;
    }
}

TEST(OfflineRender, ExampleProjectRendersFiniteSoundThroughTheCommand) {
    TempDir dir;
    std::string err;
    std::string example = std::string(ORVANE_EXAMPLES_DIR) + "/effect";
    ASSERT_EQ(
        runRender(example + " -i " + example + "/input.wav -o " + dir.file("o.wav"), err, dir), 0)
        << err;
    auto in = orvane::dsp::loadAudioFile(example + "/input.wav");
    auto out = orvane::dsp::loadAudioFile(dir.file("o.wav"));
    ASSERT_EQ(out->left.size(), in->left.size());
    double inMid = 0, outMid = 0;
    for (size_t i = 0; i < in->left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out->left[i]) && std::isfinite(out->right[i]));
        // Left plus right is twice the mid signal, but the factor cancels in the ratio of the two
        // sums. They are sums of squares, hence 10 and not 20 before log10.
        inMid += std::pow(in->left[i] + in->right[i], 2);
        outMid += std::pow(out->left[i] + out->right[i], 2);
    }
    // Volume -6 dB at full mix: the mid signal comes out about 6 dB down (the
    // width stage's level control may pull it a little further).
    double db = 10 * std::log10(outMid / inMid);
    // The band is wider downwards, from -5.5 to -9 dB, to leave room for the width stage.
    EXPECT_LT(db, -5.5);
    EXPECT_GT(db, -9.0);
}

TEST(OfflineRender, CommandReportsErrorsOnOneLineWithExitCode1) {
    TempDir dir;
    writeText(dir.file("project.json"),
              R"({"orvane": 0, "product": {"id": "x", "name": "x", "vendor": "v"},
      "graph": {"nodes": [{"id": "in", "type": "input"}, {"id": "f", "type": "fuzz"}], "connections": []}})");
    std::string err;
    EXPECT_EQ(runRender(dir.path(), err, dir), 1);
    // rfind from position 0 tests that the text begins with this. The match ends after "gain", so
    // the rest of the list of known types can change without breaking the test.
    EXPECT_EQ(err.rfind("$.graph.nodes[1].type: unknown module type 'fuzz' (known: input, output, "
                        "sidechain, gain",
                        0),
              0u)
        << err;
    // A single newline means that the whole error stands on one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

    EXPECT_EQ(runRender(dir.file("nothing-here"), err, dir), 1);
    EXPECT_EQ(err, dir.file("nothing-here") + ": cannot open file\n");

    EXPECT_EQ(runRender(dir.path() + " -o " + dir.file("o.wav") + " -i " + dir.file("none.wav"),
                        err, dir),
              1);
    // A render that fails for want of its input must leave no output file behind.
    EXPECT_FALSE(fs::exists(dir.file("o.wav")));
}

// A project.json that is a folder or a named pipe fails at once, as a file
// that cannot be opened: the renderer never waits for a writer.
TEST(OfflineRender, AProjectFileThatIsNotARegularFileFailsAtOnce) {
    TempDir dir;
    fs::create_directories(dir.file("folder/project.json"));
    fs::create_directory(dir.file("piped"));
    const std::string pipe = dir.file("piped/project.json");
    // No process opens the pipe for writing, so a plain blocking open for reading would hang. The
    // time limit in runRender would then end the command with 124, and the check for exit code 1
    // would fail.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string arg;
        std::string file;
    };
    // The first two cases name the folder that holds project.json, the third names the pipe
    // itself. In all three the error must name the project file.
    const Case cases[] = {{dir.file("folder"), dir.file("folder/project.json")},
                          {dir.file("piped"), pipe},
                          {pipe, pipe}};
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(runRender(c.arg, err, dir), 1) << c.arg;
        EXPECT_EQ(err, c.file + ": cannot open file\n") << c.arg;
    }
}

TEST(OfflineRender, ExampleInstrumentPlaysTheChordItIsGiven) {
    TempDir dir;
    std::string err;
    std::string example = std::string(ORVANE_EXAMPLES_DIR) + "/instrument";
    // The three notes start together and last one second; the third is played at velocity 0.6 in
    // place of the default.
    ASSERT_EQ(runRender(example + " -o " + dir.file("chord.wav") +
                            " --note 60:0:1 --note 64:0:1 --note 67:0:1:0.6",
                        err, dir),
              0)
        << err;
    auto out = orvane::dsp::loadAudioFile(dir.file("chord.wav"));
    ASSERT_EQ(out->sampleRate, 48000);
    ASSERT_EQ(out->left.size(), 3u * 48000);  // the last note's end plus two seconds
    for (size_t i = 0; i < out->left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out->left[i]) && std::isfinite(out->right[i])) << i;

    // While the chord holds, its three fundamentals stand far above the
    // semitones between them.
    std::span<const float> held(out->left.data() + 9600, 38400);
    // The span `held` leaves out the first 9600 samples (0.2 s at 48 kHz) and takes the next
    // 38400, so it ends at 1.0 s, just where the notes do.
    EXPECT_GT(orvane::testing::rms(held), 0.01);
    auto magnitude = [&](int key) {
        // Equal temperament around key 69 at 440 Hz: key 60 gives 440 * 2^(-9/12), about 261.6 Hz.
        return orvane::testing::goertzelMagnitude(held, 440.0 * std::pow(2.0, (key - 69) / 12.0),
                                                  48000);
    };
    // Compares every played key with every key between them, 15 pairs. A factor of 5 in magnitude
    // is about 14 dB.
    for (int played : {60, 64, 67})
        for (int between : {61, 62, 63, 65, 66})
            EXPECT_GT(magnitude(played), 5 * magnitude(between)) << played << " vs " << between;

    // Two seconds after the notes end, the releases have died away.
    std::span<const float> tail(out->left.data() + 2 * 48000 + 24000, 24000);
    // The span `tail` is the last half second of the file, samples 120000 to 144000. The limit
    // 1e-4 is -80 dB relative to an amplitude of 1.
    EXPECT_LT(orvane::testing::rms(tail), 1e-4);
}

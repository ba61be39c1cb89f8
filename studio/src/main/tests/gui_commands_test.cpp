// The GUI preview commands through the dispatcher: frames and their pacing,
// loads and their errors, presets and their menu, layer moves, and the
// layout helpers that touch no state; without audio on the private engine.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "gui/testing/moving_square.h"
#include "studio/src/engine/testing/projects.h"
#include "studio/src/main/tests/fake_studio.h"
#include "studio/src/thumbs/png.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using testing::FakeStudio;
using namespace std::chrono_literals;

// Drives the GUI preview through the same commands the page uses and checks the pixels, boxes and
// errors that come back. Most tests run twice, on the live engine and on the private engine used
// when the audio output failed, and so expect the same answers from both. A project is loaded
// first, then frames and mouse events follow; a frame's answer depends on what was last sent, so
// the order of calls within a test matters. The patch test keeps its own copy of the picture and
// compares it with a full rendering after each change.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The handles project with a preset display and a second rect besides its own.
std::string preset_project() {
    Json project = Json::parse(engine::testing::project());
    // Added at the end, so the project's own layers keep their indexes and paths.
    project["gui"]["layers"].push_back(
        {{"type", "presetName"}, {"x", 10}, {"y", 50}, {"w", 120}, {"h", 30}});
    return project.dump();
}

// The fixture is built anew for each test and each audio state. Where the two states need
// different preparation, a test asks GetParam().
class GuiCommands : public ::testing::TestWithParam<FakeStudio::Audio> {
protected:
    FakeStudio studio{GetParam()};

    // An empty dir stands for the studio's temporary home. The answer carries the error, which is
    // null on success, together with the size and the boxes.
    Json load(const std::string& json, const std::string& dir = "") {
        return studio.json("gui_load",
                           Json{{"dir", dir.empty() ? studio.home().path() : dir}, {"json", json}});
    }
    // Returns the number of bytes, four for each pixel; 0 means the preview had nothing new to
    // show.
    std::size_t frame(int w, int h, bool force) {
        const Reply r = studio.call("gui_frame", Json{{"w", w}, {"h", h}, {"force", force}});
        EXPECT_EQ(r.kind, Reply::Kind::bytes) << r.text;
        return r.bytes.size();
    }
    Bytes pixels(int w, int h) {
        return studio.call("gui_frame", Json{{"w", w}, {"h", h}, {"force", true}}).bytes;
    }
    // The preview's engine: the live one with audio, else its own.
    ov_engine* preview_engine() {
        if (studio.state.engine.audio) return studio.engine();
        return studio.state.preview.preview->own_engine->handle();
    }
};

TEST_P(GuiCommands, FramesAnswerPixelsOnlyWhenSomethingChanged) {
    EXPECT_EQ(frame(40, 30, false), 40u * 30 * 4) << "before any load: the empty GUI's frame";
    EXPECT_EQ(frame(0, -5, false), 4u) << "sides are clamped to 1";
    // The clamped size is what counts: 0 by -5 was drawn as 1 by 1, so asking again is no new size
    // and gives no bytes.
    EXPECT_EQ(frame(0, -5, false), 0u);
    // The upper limit is 8192 a side, so 9000 by 1 gives 8192 * 1 * 4 = 32768 bytes.
    EXPECT_EQ(frame(9000, 1, false), 8192u * 4);
    ASSERT_EQ(load(engine::testing::project())["error"], nullptr);
    EXPECT_EQ(frame(200, 100, false), 200u * 100 * 4);
    EXPECT_EQ(frame(200, 100, false), 0u) << "nothing changed";
    EXPECT_EQ(frame(201, 100, false), 201u * 100 * 4) << "a new size";
    // With force, an unchanged frame is sent again each time.
    EXPECT_EQ(frame(201, 100, true), 201u * 100 * 4);
    EXPECT_EQ(frame(201, 100, true), 201u * 100 * 4);
    load(engine::testing::project());
    EXPECT_EQ(frame(201, 100, false), 201u * 100 * 4) << "a load forgets the last size";
}

TEST_P(GuiCommands, AnimationsAdvanceByAtMostATenthOfASecondPerFrame) {
    std::ofstream(studio.home().file("square.json")) << orvane::gui::testing::kMovingSquare;
    auto now = std::chrono::steady_clock::time_point() + 1000s;
    // The preview reads the time through this function, so assigning to the local moves its clock.
    // The local is captured by reference and has to live as long as frames are asked for.
    studio.state.preview.now = [&] { return now; };
    Json project = Json::parse(engine::testing::project());
    project["gui"] = {{"size", {100, 100}},
                      {"layers", {{{"type", "lottie"}, {"src", "square.json"}}}}};
    ASSERT_EQ(load(project.dump())["error"], nullptr);
    frame(100, 100, true);  // the first tick after the clock change
    // Reads the red byte of the pixel at column x in row 50 of a picture 100 wide: for x = 8 that
    // is byte (5000 + 8) * 4 = 20032.
    const auto red_at = [&](const Bytes& p, int x) { return p[(50 * 100 + x) * 4] > 200; };
    // The clock has not moved since the frame before, so the step is 0 and the square stays put.
    // Columns 8 and 38 lie just inside its left edge and just beyond its right one, so a shift of
    // about 6 pixels flips both.
    Bytes still = pixels(100, 100);
    ASSERT_TRUE(red_at(still, 8));
    ASSERT_FALSE(red_at(still, 38));
    now += 3s;  // three seconds would wrap the animation back to its first frame
    const Bytes moved = pixels(100, 100);
    EXPECT_FALSE(red_at(moved, 8)) << "advanced";
    EXPECT_TRUE(red_at(moved, 38)) << "by 0.1 s: three frames, about 6 pixels";
}

TEST(FrameStep, IsTheTimeSinceTheLastFrameAtMostATenth) {
    const auto t = std::chrono::steady_clock::time_point() + 10s;
    const struct {
        std::chrono::nanoseconds since;
        // The step is held between 0 and 0.1 s: 16 ms passes as 0.016, 3 s becomes 0.1, and a
        // clock that went back 5 s gives 0 instead of running the animation backwards.
        double step;
    } cases[] = {{0ns, 0.0}, {16ms, 0.016}, {100ms, 0.1}, {3s, 0.1}, {-5s, 0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(frame_step(t, t + c.since), c.step);
}

TEST_P(GuiCommands, ALoadErrorKeepsThePreviousGuiOnScreen) {
    const Json good = load(engine::testing::project());
    ASSERT_EQ(good["error"], nullptr);
    ASSERT_EQ(good["size"], Json::parse("[200.0,100.0]"));
    const Json bad = load("{x");
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix and leaves the parser's own wording open.
    EXPECT_EQ(bad["error"].get<std::string>().rfind("project.json is not valid JSON: ", 0), 0u)
        << bad;
    EXPECT_EQ(bad["size"], good["size"]);
    EXPECT_EQ(bad["boxes"], good["boxes"]);
    Json layout = Json::parse(engine::testing::project());
    // This text is valid JSON and fails later, when the layers are read: type names are
    // case-sensitive. The error then names the path of the layer at fault.
    layout["gui"]["layers"][0]["type"] = "Rect";
    const Json refused = load(layout.dump());
    EXPECT_EQ(refused["error"].get<std::string>().rfind("$.gui.layers[0].type: ", 0), 0u)
        << refused;
    EXPECT_EQ(refused["boxes"], good["boxes"]);
    // The whole first answer comes back, its null error included, so neither failed load leaves a
    // trace in the preview's state.
    EXPECT_EQ(studio.json("gui_boxes"), good);
}

TEST_P(GuiCommands, PresetsLoadByIndexAndTheDisplayAsksForTheMenu) {
    // With audio the preview shows the live engine, which needs the project loaded on its own.
    // Without audio, gui_load also fills the private engine.
    if (GetParam() == FakeStudio::Audio::running) studio.load(preset_project());
    load(preset_project());
    ov_engine* engine = preview_engine();
    ASSERT_EQ(ov_engine_param(engine, 0), 1.0);
    // The list has two presets, so 2 is one past the end and -1 lies before it. Both are answered
    // with null like a valid index, and only the parameter shows that nothing was loaded.
    EXPECT_EQ(studio.call("gui_preset_load", Json{{"index", 2}}).text, "null");
    EXPECT_EQ(studio.call("gui_preset_load", Json{{"index", -1}}).text, "null");
    EXPECT_EQ(ov_engine_param(engine, 0), 1.0) << "an index past the list changes nothing";
    EXPECT_EQ(studio.call("gui_preset_load", Json{{"index", 1}}).text, "null");
    EXPECT_EQ(ov_engine_param(engine, 0), 8.0);

    // The point (40, 60) lies inside the preset display added by preset_project, which covers x 10
    // to 130 and y 50 to 80. Kind 0 presses, 2 releases and 3 moves.
    const auto mouse = [&](int kind) {
        return studio.json(
            "gui_mouse",
            Json{{"kind", kind}, {"x", 40}, {"y", 60}, {"mods", 0}, {"clicks", 1}, {"delta", 0}});
    };
    const Json down = mouse(0);
    // Released before the move below, so that move is not part of a drag.
    mouse(2);
    ASSERT_TRUE(down["request"].is_object()) << down;
    EXPECT_EQ(down["request"]["type"], "menu");
    // The current entry is the preset loaded by index above, so the menu can mark it.
    EXPECT_EQ(down["request"]["current"], 1);
    EXPECT_EQ(down["request"]["presets"],
              Json::parse(R"([{"category":"","name":"Soft"},{"category":"","name":"Hard"}])"));
    EXPECT_EQ(mouse(3)["request"], nullptr) << "a move asks for nothing";
}

TEST_P(GuiCommands, MoveLayerMovesTheNamedBoxOnly) {
    const Json before = load(preset_project())["boxes"];
    ASSERT_EQ(before.size(), 2u);
    const Json moved = studio.json(
        "gui_move_layer", Json{{"path", "$.gui.layers[0]"}, {"x", 55}, {"y", 44}})["boxes"];
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0]["path"], "$.gui.layers[0]");
    EXPECT_NE(moved[0], before[0]);
    EXPECT_NE(moved[0].dump().find("55.0"), std::string::npos) << moved[0];
    EXPECT_EQ(moved[1], before[1]);
    // "$.gui.layers[1]" has 15 characters, and the length of 16 keeps the zero byte after it. Cut
    // at that zero, the path would name the second layer and move it. A path that matches nothing
    // answers the boxes as they are, not an error.
    for (const std::string path : std::vector<std::string>{"$.gui.layers[7]", "nothing",
                                                           std::string("$.gui.layers[1]\0", 16)}) {
        EXPECT_EQ(studio.json("gui_move_layer", Json{{"path", path}, {"x", 1}, {"y", 1}})["boxes"],
                  moved)
            << path;
    }
}

TEST_P(GuiCommands, ControlCellsDefaultLayoutsAndAssetSizes) {
    const std::string dir = studio.home().path();
    const std::string project = engine::testing::project();
    const auto cell = [&](const std::string& json, const std::string& id) {
        return studio.json("gui_control_cell", Json{{"dir", dir}, {"json", json}, {"id", id}});
    };
    EXPECT_TRUE(cell(project, "drive").is_array()) << cell(project, "drive");
    EXPECT_EQ(cell(project, "nope"), nullptr);
    // The id is "drive" with a zero byte kept in its length of 6. Read as a C string it would find
    // the real control, so null shows that the whole text is compared.
    EXPECT_EQ(cell(project, std::string("drive\0", 6)), nullptr);
    EXPECT_EQ(cell("{x", "drive"), nullptr);
    const auto layout = [&](const std::string& json) {
        return studio.json("gui_default_layout", Json{{"dir", dir}, {"json", json}});
    };
    EXPECT_TRUE(layout(project).is_object());
    EXPECT_EQ(layout("{x"), nullptr);

    const std::string timbre = ORVANE_TEMPLATES_DIR "/timbre";
    const auto size = [&](const std::string& in, const std::string& rel) {
        return studio.json("asset_size", Json{{"dir", in}, {"rel", rel}});
    };
    const Json knob = size(timbre, "assets/knob.svg");
    ASSERT_TRUE(knob.is_array()) << knob;
    // Encodes 7 * 5 * 4 = 140 bytes as a picture 7 wide and 5 high. The result holds either bytes
    // or something else, and std::get throws in the second case, which fails the test.
    auto png = thumbs::render_png(Bytes(7 * 5 * 4, 128), 7, 5);
    studio.home().write("pic.png", std::get<thumbs::Bytes>(png));
    EXPECT_EQ(size(dir, "pic.png"), Json::parse("[7.0,5.0]"));
    std::ofstream(studio.home().file("notes.txt")) << "not a picture";
    // A file that is there but holds no picture answers null, just as a missing one does.
    EXPECT_EQ(size(dir, "notes.txt"), nullptr);
    EXPECT_EQ(size(dir, "missing.png"), nullptr);
    // Names that leave the project folder read as missing files, pictures though they are.
    EXPECT_EQ(size("/elsewhere", timbre + "/assets/knob.svg"), nullptr) << "an absolute rel";
    EXPECT_EQ(size(timbre + "/assets", "../assets/knob.svg"), nullptr) << "up and out";
    // What matters is where the path ends up, not whether it contains "..", so this one still
    // finds the picture.
    EXPECT_EQ(size(timbre, "assets/../assets/knob.svg"), knob) << "up and back in";
    std::filesystem::create_directories(studio.home().file("inner"));
    std::filesystem::create_symlink(timbre + "/assets/knob.svg", studio.home().file("inner/k.svg"));
    // The name itself stays inside the folder, so the link has to be resolved before the check.
    EXPECT_EQ(size(dir, "inner/k.svg"), nullptr) << "a link that leads out";
    // "assets/knob.svg" has 15 characters, and the sixteenth is the zero byte. Cut there, it would
    // name a real picture; the next line does the same with the folder.
    EXPECT_EQ(size(timbre, std::string("assets/knob.svg\0", 16)), nullptr);
    EXPECT_EQ(size(timbre + std::string("\0", 1), "assets/knob.svg"), nullptr);
}

TEST(GuiCommandsWithoutAudio, ADragMovesThePrivateEngineAndSendsNothing) {
    FakeStudio studio(FakeStudio::Audio::failed);
    const std::string timbre = read_file(ORVANE_TEMPLATES_DIR "/timbre/project.json");
    Json reply =
        studio.json("gui_load", Json{{"dir", ORVANE_TEMPLATES_DIR "/timbre"}, {"json", timbre}});
    ASSERT_EQ(reply["error"], nullptr) << reply;
    ov_engine* own = studio.state.preview.preview->own_engine->handle();
    const int drive = ov_engine_param_index(own, "drive");
    // A negative index stands for no such parameter and would make the reads below meaningless.
    ASSERT_GE(drive, 0);
    const double before = ov_engine_param(own, drive);
    // Presses at y = 260, moves to 200 and releases there: dragging 60 pixels upwards has to raise
    // the value.
    for (const auto& [kind, y] : {std::pair{0, 260}, {1, 200}, {2, 200}})
        studio.json(
            "gui_mouse",
            Json{{"kind", kind}, {"x", 150}, {"y", y}, {"mods", 0}, {"clicks", 1}, {"delta", 0}});
    EXPECT_GT(ov_engine_param(own, drive), before);
    const std::lock_guard<std::mutex> guard(studio.state.followed_project.lock);
    EXPECT_TRUE(studio.state.followed_project.session.last_values.empty()) << "nothing followed";
}

// Without audio the private engine loads the project first: when it refuses
// the graph, the look that needs the graph's controls fails for that reason.
TEST(GuiCommandsWithoutAudio, AGraphTheEngineRefusesIsTheLoadsError) {
    FakeStudio studio(FakeStudio::Audio::failed);
    Json timbre = Json::parse(read_file(ORVANE_TEMPLATES_DIR "/timbre/project.json"));
    // The project has no node called "saturator", so the engine refuses the connection while the
    // rest of the project stays valid.
    timbre["graph"]["connections"].push_back("saturator -> out");
    const Json reply = studio.json(
        "gui_load", Json{{"dir", ORVANE_TEMPLATES_DIR "/timbre"}, {"json", timbre.dump()}});
    // The error is null when a load succeeds, and reading null as a text would throw. An empty
    // string lets the checks below fail with the reply printed.
    const std::string error = reply["error"].is_string() ? reply["error"].get<std::string>() : "";
    // The prefix stops at the bracket, so the test does not depend on how many connections the
    // template has.
    EXPECT_EQ(error.rfind("$.graph.connections[", 0), 0u) << reply;
    EXPECT_NE(error.find("unknown source node 'saturator'"), std::string::npos) << reply;
}

// The page's side of a patch answer: its areas copied into the picture it keeps.
struct Canvas {
    int w = 0;
    int h = 0;
    Bytes pixels;
    std::uint32_t serial = 0;

    static std::uint32_t word(const Bytes& b, std::size_t at) {
        // Joins four bytes with the lowest first: 1, 2, 0, 0 gives 1 + 2 * 256 = 513. The last
        // byte is widened before its shift, since a value of 128 or more shifted by 24 does not
        // fit a signed int.
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
    }
    // The areas of `answer` drawn; each as {x, y, w, h}.
    std::vector<std::array<int, 4>> apply(const Bytes& answer) {
        std::vector<std::array<int, 4>> areas;
        if (answer.size() < 8) {
            ADD_FAILURE() << "no header in " << answer.size() << " bytes";
            return areas;
        }
        serial = word(answer, 0);
        const std::uint32_t count = word(answer, 4);
        // An answer holds the serial, the count, 16 bytes for each area and then the pixels. With
        // two areas the pixels start at 8 + 32 = 40.
        std::size_t at = 8 + 16 * std::size_t{count};
        for (std::uint32_t i = 0; i < count; ++i) {
            std::array<int, 4> a{};
            for (int k = 0; k < 4; ++k) a[k] = static_cast<int>(word(answer, 8 + 16 * i + 4 * k));
            areas.push_back(a);
            // The copy below does no checking of its own, so an area that sticks out of the frame
            // has to be turned away first.
            if (a[0] < 0 || a[1] < 0 || a[2] <= 0 || a[3] <= 0 || a[0] + a[2] > w ||
                a[1] + a[3] > h) {
                ADD_FAILURE() << "area outside the frame";
                return areas;
            }
            // The pixels of an area are packed without gaps between rows, and `at` runs on from
            // one area to the next. In a picture 300 wide, an area at x = 10, y = 2 starts at byte
            // 4 * (2 * 300 + 10) = 2440.
            for (int y = 0; y < a[3]; ++y, at += 4 * std::size_t(a[2]))
                std::copy_n(answer.begin() + static_cast<std::ptrdiff_t>(at), 4 * a[2],
                            pixels.begin() + 4 * (std::ptrdiff_t{a[1] + y} * w + a[0]));
        }
        EXPECT_EQ(at, answer.size()) << "the pixels fill the answer";
        return areas;
    }
    // Clears the picture but keeps the serial, so the next request still names the last frame of
    // the old size.
    void resize(int width, int height) {
        w = width;
        h = height;
        pixels.assign(std::size_t(4) * w * h, 0);
    }
};

TEST_P(GuiCommands, PatchesSinceTheFrameShownRebuildTheWholeFrame) {
    const std::string dir = ORVANE_TEMPLATES_DIR "/timbre";
    const std::string json = read_file(dir + "/project.json");
    if (GetParam() == FakeStudio::Audio::running) studio.load(json);
    ASSERT_EQ(studio.json("gui_load", Json{{"dir", dir}, {"json", json}})["error"], nullptr);
    Canvas canvas;
    // Sending `since` is what selects the patch format; the same command without it answers bare
    // pixels.
    const auto ask = [&](bool force) {
        const Reply r = studio.call(
            "gui_frame",
            Json{{"w", canvas.w}, {"h", canvas.h}, {"force", force}, {"since", canvas.serial}});
        EXPECT_EQ(r.kind, Reply::Kind::bytes) << r.text;
        return r.bytes;
    };
    const auto whole = [&](const std::vector<std::array<int, 4>>& areas) {
        return areas.size() == 1 && areas[0] == std::array<int, 4>{0, 0, canvas.w, canvas.h};
    };
    // What the renderer holds now, as a whole frame answers it.
    const auto rendered = [&] {
        const std::uint8_t* p =
            ov_gui_render(studio.state.preview.preview->gui.handle(), canvas.w, canvas.h);
        // Copied at once, so the comparison does not rest on memory this test does not own.
        return Bytes(p, p + canvas.pixels.size());
    };
    const auto mouse = [&](int kind, float y) {
        studio.json("gui_mouse", Json{{"kind", kind},
                                      {"x", 150},
                                      {"y", y},
                                      {"mods", 0},
                                      {"clicks", kind == 0 ? 1 : 0},
                                      {"delta", 0}});
    };
    // A drag on the drive knob, each move followed by a frame: only patches.
    const auto drag = [&](float from, int moves) {
        mouse(0, from);
        for (int i = 1; i <= moves; ++i) {
            mouse(1, from - 6.0f * i);
            const Bytes answer = ask(false);
            ASSERT_FALSE(answer.empty()) << "move " << i;
            // At 300 by 200 a full picture has 240000 bytes, so each answer has to stay below
            // 120000.
            EXPECT_LT(answer.size(), canvas.pixels.size() / 2) << "move " << i;
            const auto areas = canvas.apply(answer);
            EXPECT_FALSE(whole(areas)) << "move " << i;
            EXPECT_TRUE(canvas.pixels == rendered()) << "move " << i;
        }
        mouse(2, from - 6.0f * moves);
    };

    canvas.resize(300, 200);
    EXPECT_TRUE(whole(canvas.apply(ask(true)))) << "the first frame";
    EXPECT_TRUE(canvas.pixels == rendered());
    const std::uint32_t first = canvas.serial;
    EXPECT_TRUE(ask(false).empty()) << "nothing changed since the frame shown";
    drag(260, 5);
    EXPECT_GT(canvas.serial, first);
    EXPECT_TRUE(ask(false).empty());

    // A new size, then a new scale of the same layout: whole frames, then patches again.
    canvas.resize(450, 300);
    // 450 by 300 is 1.5 times the first size on both sides, so the layout keeps its proportions
    // and only the scale changes.
    EXPECT_TRUE(whole(canvas.apply(ask(true))));
    drag(250, 4);

    // A page that shows an older frame (it dropped an answer, or another page was answered
    // since) gets it whole.
    const std::uint32_t shown = canvas.serial;
    // Three events go by before one frame is asked for; their changes have to arrive together in
    // that single patch.
    mouse(0, 200);
    mouse(1, 190);
    mouse(2, 190);
    EXPECT_FALSE(whole(canvas.apply(ask(false))));
    // Puts the older serial back, as if the last answer had never been applied. A patch against
    // the newest frame would not fit such a picture, so the whole one is sent.
    canvas.serial = shown;
    EXPECT_TRUE(whole(canvas.apply(ask(false)))) << "since a frame that is not the last";
    EXPECT_TRUE(canvas.pixels == rendered());
    EXPECT_TRUE(ask(false).empty());
    const Reply full =
        studio.call("gui_frame", Json{{"w", canvas.w}, {"h", canvas.h}, {"force", true}});
    EXPECT_EQ(full.bytes.size(), canvas.pixels.size()) << "without since: the RGBA bytes alone";
    EXPECT_TRUE(full.bytes == canvas.pixels);
    // The frame before this one carried no serial the page could name, so the canvas's serial is
    // no longer that of the last frame. It gets the whole picture though nothing has changed.
    EXPECT_TRUE(whole(canvas.apply(ask(false)))) << "a frame went out without a serial";

    // The patched picture is the one the renderer draws from nothing.
    const Bytes patched = canvas.pixels;
    ASSERT_EQ(studio.json("gui_load", Json{{"dir", dir}, {"json", json}})["error"], nullptr);
    EXPECT_TRUE(whole(canvas.apply(ask(false)))) << "a load draws it whole";
    EXPECT_TRUE(canvas.pixels == patched);
}

// Each TEST_P above runs once for either state, and the function gives the runs readable endings,
// "running" and "failed", in place of numbers.
INSTANTIATE_TEST_SUITE_P(Audio, GuiCommands,
                         ::testing::Values(FakeStudio::Audio::running, FakeStudio::Audio::failed),
                         [](const auto& info) {
                             return info.param == FakeStudio::Audio::running ? "running" : "failed";
                         });

}  // namespace
}  // namespace orvane_studio

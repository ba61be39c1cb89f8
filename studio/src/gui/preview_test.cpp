// The GUI preview pair: made on demand on a private engine without audio and
// on the live engine with it, the answers of the GUI commands, and GUI work
// beside loads and the running output.
#include "studio/src/gui/preview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "studio/src/audio/fake_backend.h"
#include "studio/src/engine/testing/fake_audio.h"
#include "studio/src/engine/testing/projects.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// A preview command's work: the GUI loads the project (and, without audio,
// its private engine does too); the answer is the GUI's info.
GuiInfo loadPreview(EngineState& state, PreviewSlot& slot, const std::string& json) {
    // The optional is read without a check, so this helper needs a renderer that starts. With
    // audio there is no private engine, and the live one must have been loaded before.
    return *with_preview(state, slot, [&](Preview& preview) {
        if (preview.own_engine) preview.own_engine->load(json, "");
        preview.last_width = preview.last_height = 0;
        // The load is an argument, so it is finished before gui_info starts, and the size and
        // boxes are those of the new layout.
        return gui_info(preview.gui.handle(), preview.gui.load(json, ""));
    });
}

TEST(PreviewWithoutAudio, IsMadeOnceOnAPrivateEngine) {
    EngineState state;
    PreviewSlot slot;
    EXPECT_FALSE(slot.preview);
    // The handle leaves the locks only to be compared later; nothing is called on it outside them.
    const std::optional<ov_gui*> first =
        with_preview(state, slot, [](Preview& p) { return p.gui.handle(); });
    ASSERT_TRUE(first);
    ASSERT_TRUE(slot.preview);
    ASSERT_TRUE(slot.preview->own_engine) << "no audio: a private engine";
    EXPECT_EQ(slot.preview->last_width, 0u);
    EXPECT_EQ(slot.preview->last_height, 0u);
    EXPECT_EQ(with_preview(state, slot, [](Preview& p) { return p.gui.handle(); }), first)
        << "the same preview ever after";

    const GuiInfo info = loadPreview(state, slot, engine::testing::project());
    EXPECT_EQ(info.error, std::nullopt);
    EXPECT_EQ(info.size, (std::array<float, 2>{200, 100}));
    const Json boxes = Json::parse(info.boxes);
    // The project has a single layer, and the path of its box names that layer's place in the
    // project text.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["path"], "$.gui.layers[0]");

    // The GUI's presets act on the private engine.
    ov_engine* own = slot.preview->own_engine->handle();
    // Parameter 0 starts at 1.0 and preset 1 sets it to 8.0, so the change below can only come
    // from the GUI acting on this engine.
    EXPECT_EQ(ov_engine_param(own, 0), 1.0);
    with_preview(state, slot, [](Preview& p) {
        ov_gui_preset_load(p.gui.handle(), 1);
        // with_preview wraps the result in an optional, which cannot hold void, so work without an
        // answer returns a dummy value.
        return 0;
    });
    EXPECT_EQ(ov_engine_param(own, 0), 8.0);

    // The engine is chosen once: audio that comes later leaves the preview on
    // its private engine.
    auto backend = std::make_shared<audio::FakeBackend>();
    state.audio = engine::testing::fake_audio(backend);
    ASSERT_TRUE(state.audio);
    // From here with_preview takes the audio lock too, but ensure_preview returns the filled slot
    // before it looks at the audio.
    EXPECT_EQ(with_preview(state, slot, [](Preview& p) { return p.own_engine->handle(); }), own);
}

TEST(GuiInfoOf, AGuiWithoutALayoutHasNoBoxesAndTheErrorPassesThrough) {
    engine::Engine engine;
    std::optional<gui::Gui> gui = gui::Gui::create(engine.handle());
    ASSERT_TRUE(gui);
    const GuiInfo empty = gui_info(gui->handle(), std::nullopt);
    EXPECT_EQ(empty.boxes, "[]");
    EXPECT_EQ(empty.error, std::nullopt);
    EXPECT_EQ(gui_info(gui->handle(), "$.gui.size: must be [width, height]").error,
              "$.gui.size: must be [width, height]");
    // 600 x 400 is the size a GUI answers before a layout is loaded. The whole text is compared,
    // so the order of the keys and the number format count as well.
    EXPECT_EQ(gui_info(gui->handle(), std::nullopt).to_json(),
              R"({"error":null,"size":[600.0,400.0],"boxes":[]})");
}

// Gives each test a live engine on a fake backend with the project already loaded, and an empty
// preview slot. The test keeps its own pointer to the backend so that it can drive the output
// itself.
class PreviewWithAudio : public ::testing::Test {
protected:
    std::shared_ptr<audio::FakeBackend> backend = std::make_shared<audio::FakeBackend>();
    EngineState state;
    PreviewSlot slot;

    void SetUp() override {
        state.audio = engine::testing::fake_audio(backend);
        ASSERT_TRUE(state.audio);
        // Loads the live engine; loadPreview then loads only the GUI.
        ASSERT_EQ(load_engine(state, "", engine::testing::project()), std::nullopt);
    }
    ov_engine* live() { return state.audio->shared->engine; }
};

TEST_F(PreviewWithAudio, RunsOnTheLiveEngine) {
    const GuiInfo info = loadPreview(state, slot, engine::testing::project());
    EXPECT_EQ(info.error, std::nullopt);
    ASSERT_TRUE(slot.preview);
    EXPECT_FALSE(slot.preview->own_engine);
    with_preview(state, slot, [](Preview& p) {
        ov_gui_preset_load(p.gui.handle(), 0);
        return 0;
    });
    // Preset 0 sets 2.0, which differs from the 1.0 the project starts with.
    EXPECT_EQ(ov_engine_param(live(), 0), 2.0) << "the preset moved the live engine";
}

TEST_F(PreviewWithAudio, MouseEventsAnswerTheCursorAndNoRequestWithoutAMenu) {
    loadPreview(state, slot, engine::testing::project());
    // 0 to 4 are the known kinds; 9 and -1 lie outside them and must get the same plain answer.
    for (int kind : {0, 1, 2, 3, 4, 9, -1}) {
        // After the kind come x 20, y 15, modifiers 5, one click and no wheel movement; 5 is 1 +
        // 4, shift and command together.
        const MouseReply reply = gui_mouse(state, slot, MouseEvent{kind, 20, 15, 5, 1, 0});
        EXPECT_EQ(reply.cursor, 0) << kind;
        EXPECT_EQ(reply.request, std::nullopt) << kind;
        EXPECT_EQ(reply.to_json(), R"({"cursor":0,"request":null})");
    }
    EXPECT_EQ(ov_engine_param(live(), 0), 1.0) << "plain layers edit nothing";
}

TEST_F(PreviewWithAudio, GuiCommandsRunBesideLoadsAndTheOutput) {
    loadPreview(state, slot, engine::testing::project());
    // Atomic because this thread sets the flag and reads the counters while the other two threads
    // run.
    std::atomic<bool> done{false};
    std::atomic<int> renders{0}, commands{0};
    // Plays the part of the audio device. A render is counted once it has returned.
    std::thread device([&] {
        for (; !done.load(); ++renders) backend->render(256);
    });
    std::thread page([&] {
        for (int i = 0; !done.load(); ++i, ++commands) {
            // i % 5 goes through the kinds 0 to 4 in turn. The locks are free between this call
            // and the next, so a load can come in between.
            gui_mouse(state, slot, MouseEvent{i % 5, 20, 15, 0, 1, 0});
            with_preview(state, slot, [](Preview& p) {
                ov_gui_preset_load(p.gui.handle(), 1);
                ov_gui_tick(p.gui.handle(), 0.01);
                // Only the comparison with null leaves the locks, not the pointer to the pixels.
                return ov_gui_render(p.gui.handle(), 40, 20) != nullptr;
            });
        }
    });
    // Loads go on until both other threads have worked beside them.
    for (int i = 0; (i < 30 || renders < 20 || commands < 20) && !HasFailure(); ++i)
        EXPECT_EQ(load_engine(state, "", engine::testing::project(i % 2 == 1)), std::nullopt);
    // Both threads run until they see this flag, so it must be set before the joins. The loop
    // above also ends at a failed check, so the threads are stopped then too.
    done = true;
    device.join();
    page.join();
    // 8.0 is the value of preset 1, which the page thread kept loading.
    EXPECT_EQ(ov_engine_param(live(), 0), 8.0);
}

}  // namespace
}  // namespace orvane_studio

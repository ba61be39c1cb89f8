// A studio's application state and command core on the scripted audio output,
// its user folders in a fresh temporary folder. The test's thread is the
// event loop: call() runs sync commands in place and waits for async ones.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "engine/testing/temp_folder.h"
#include "studio/src/audio/fake_backend.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/main/startup/startup.h"
#include "studio/src/main/state/app_state.h"

namespace orvane_studio::testing {

class FakeStudio {
public:
    enum class Audio { running, failed, missing };

    // Starts as the studio does, on a scripted output with one device
    // "Speakers" (running) or none (failed); or without audio and without an
    // error (missing).
    explicit FakeStudio(Audio audio = Audio::running)
        : env_({{"HOME", home_.path()}, {"XDG_DATA_HOME", home_.file("data")}}),
          backend(std::make_shared<audio::FakeBackend>()),
          made(start(audio, backend)),
          state(*made.state),
          core(std::make_unique<Core>(command_table(offline_services(made.pending)), &state)) {}

    // Calls `name` and waits (at most 10 s) for its answer.
    Reply call(const std::string& name, Payload args = nlohmann::json::object()) {
        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        Call c{name, std::move(args),
               Responder(name, [promise](Reply r) { promise->set_value(std::move(r)); })};
        if (!core->invoke_handler(c)) return {Reply::Kind::not_found, not_found_text(name), {}};
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << name << " was not answered";
            return Reply::error("not answered");
        }
        return answer.get();
    }

    // The answer's JSON; a test failure when the call was not answered with JSON.
    nlohmann::json json(const std::string& name, Payload args = nlohmann::json::object()) {
        const Reply r = call(name, std::move(args));
        EXPECT_EQ(r.kind, Reply::Kind::json) << name << ": " << r.text;
        return r.kind == Reply::Kind::json ? nlohmann::json::parse(r.text) : nlohmann::json();
    }

    audio::Audio& audio() { return *state.engine.audio; }
    ov_engine* engine() { return state.engine.audio->shared->engine; }

    // Loads `project` into the live engine as opening a project does, and
    // makes `session` (the project text itself when empty) the open project.
    void load(const std::string& project, const std::string& session = "") {
        ASSERT_EQ(load_engine(state.engine, home_.path(), project), std::nullopt);
        state.set_session(session.empty() ? project : session);
    }

    const orvane::testing::TempFolder& home() const { return home_; }

private:
    orvane::testing::TempFolder home_;
    FolderEnv env_;

public:
    std::shared_ptr<audio::FakeBackend> backend;
    StudioState made;
    AppState& state;
    std::unique_ptr<Core> core;

private:
    static StudioState start(Audio audio, const std::shared_ptr<audio::FakeBackend>& backend) {
        if (audio == Audio::missing) {
            StudioState made{std::make_shared<updater::Pending>(), std::make_unique<AppState>()};
            made.state->audio_backend = backend;
            made.state->remote = remote::Remote::start();
            return made;
        }
        if (audio == Audio::running) {
            audio::FakeBackend::DeviceSpec speakers;
            speakers.name = "Speakers";
            backend->set_devices({speakers}, 0);
        }
        return start_state(backend);
    }
};

}  // namespace orvane_studio::testing

// The update commands through the studio's dispatcher: the check's answer,
// "update-progress" to every window in order, and the restart.
#include "studio/src/main/commands/commands.h"

#include <gtest/gtest.h>

#include <future>
#include <random>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"
#include "studio/src/fake_service/fake_service_process.h"
#include "studio/src/main/commands/updates.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/main/startup/startup.h"
#include "studio/src/main/state/app_state.h"
#include "studio/src/updater/testing/updater_testing.h"

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using orvane::plugin::testing::readText;
using orvane::plugin::testing::writeText;

// Records what the executable holds at the moment of the restart instead of starting it, which
// shows whether the new program was already in place by then.
class Restarts final : public updater::Restarter {
public:
    void restart(const fs::path& executable, const std::vector<std::string>&) override {
        programs.push_back(readText(executable));
    }
    std::vector<std::string> programs;
};

// Wires a real command table to a fake update service, a small install folder and a recording
// restarter. The check and the install share one `pending`, as they do not call each other.
class UpdateCommands : public ::testing::Test {
protected:
    UpdateCommands() {
        // An override set in the developer's shell would otherwise replace the fake service's
        // endpoint.
        env.set(updater::kUpdateUrlVariable, nullptr);
        env.set("TMPDIR", scratch.path().c_str());
        const fs::path install = fs::path(scratch.path()) / "app";
        writeText(install / "orvane-studio", "program 1.0.0");
        auto settings = std::make_shared<updater::Settings>();
        settings->endpoints = {fake.url() + "/download/latest.json"};
        settings->public_key = key.public_key;
        settings->version = "1.0.0";
        settings->executable = install / "orvane-studio";
        settings->restarter = restarts;
        core = std::make_unique<Core>(
            command_table(with_updates(offline_services(pending), settings, pending)), &state);
    }

    // Blocks until the command has answered, which is also what keeps the promise captured by
    // reference alive long enough. A command that never answers hangs the test.
    Reply call(const std::string& name) {
        std::promise<Reply> promise;
        auto answer = promise.get_future();
        Call c{name, Json::object(), Responder(name, [&](Reply r) { promise.set_value(r); })};
        EXPECT_TRUE(core->invoke_handler(c)) << name;
        return answer.get();
    }

    // Offers a signed package with `size` bytes of noise as 9.9.9.
    void offer(std::size_t size) {
        // The fixed seed gives the same bytes on every run, and noise hardly compresses, so the
        // zip stays about `size` bytes long and its download takes several pieces.
        std::mt19937 noise(58);
        std::string padding(size, '\0');
        for (char& c : padding) c = static_cast<char>(noise());
        const fs::path zip = fs::path(scratch.path()) / "package.zip";
        // The version inside has to equal the manifest's, or the installer refuses the package.
        updater::testing::write_zip(zip, {{"version", "9.9.9"},
                                          {"orvane-studio", "program 9.9.9", S_IFREG | 0755},
                                          {"padding", padding, S_IFREG | 0644}});
        fake.script("GET", "/p.zip", Json::array({Json{{"body_file", zip.string()}}}));
        // The signature covers the finished zip, so the package must be written before this point
        // and not touched after it.
        const Json manifest{{"version", "9.9.9"},
                            {"url", fake.url() + "/p.zip"},
                            {"signature", updater::testing::sign(zip, key)}};
        fake.script("GET", "/download/latest.json", Json::array({Json{{"body", manifest.dump()}}}));
    }

    // Members are built from top to bottom and destroyed in reverse: `key` needs the scratch
    // folder, and `core` comes last because it holds a pointer to `state`.
    fake_service::FakeService fake;
    orvane::plugin::testing::ScopedEnv env;
    orvane::testing::TempFolder scratch;
    updater::testing::KeyPair key = updater::testing::make_key(scratch.path(), "key");
    std::shared_ptr<updater::Pending> pending = std::make_shared<updater::Pending>();
    std::shared_ptr<Restarts> restarts = std::make_shared<Restarts>();
    AppState state;
    std::unique_ptr<Core> core;
};

TEST_F(UpdateCommands, CheckThenInstallSendsProgressToEveryWindowAndRestarts) {
    // No check has run yet, so there is nothing to take.
    EXPECT_EQ(call("update_install").text, "no update");
    offer(1 << 20);
    // Comparing the text, not parsed JSON, pins the order of the keys as well. The manifest has no
    // notes, hence the null.
    EXPECT_EQ(call("update_check").text, R"({"version":"9.9.9","current":"1.0.0","notes":null})");

    std::vector<std::string> first, second;
    // Two listeners stand for two windows; both are attached before the install so that they see
    // its first event.
    core->events().attach([&](const std::string& event, const Json& payload) {
        if (event == "update-progress") first.push_back(payload.dump());
    });
    core->events().attach([&](const std::string& event, const Json& payload) {
        if (event == "update-progress") second.push_back(payload.dump());
    });
    const Reply installed = call("update_install");
    EXPECT_EQ(installed.kind, Reply::Kind::json) << installed.text;
    EXPECT_EQ(installed.text, "null");
    // A single entry means one restart, and its text means that the swap came before it.
    EXPECT_EQ(restarts->programs, std::vector<std::string>{"program 9.9.9"});

    // Progress counts the bytes of the zip as downloaded, not the unpacked files, so the last
    // event has `done` and `total` both equal to this size.
    const auto size = fs::file_size(fs::path(scratch.path()) / "package.zip");
    // More than one event shows progress during the download, and stopping here keeps back() off
    // an empty vector.
    ASSERT_GT(first.size(), 1u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.back(), Json::parse("{\"done\":" + std::to_string(size) +
                                        ",\"total\":" + std::to_string(size) + "}")
                                .dump());
    // The first install used up the update, so a second one needs another check.
    EXPECT_EQ(call("update_install").text, "no update");
}

TEST(UpdaterSettings, RestartRunsThisExecutableWithItsArguments) {
    const updater::Settings settings = updater_settings();
    EXPECT_EQ(settings.executable, fs::read_symlink("/proc/self/exe"));
    ASSERT_FALSE(settings.arguments.empty());
    // This is the name of the test binary itself; renaming its build target means changing it here
    // too.
    EXPECT_EQ(fs::path(settings.arguments[0]).filename(), "studio_update_commands_tests");
    EXPECT_TRUE(updater::Version::parse(settings.version)) << settings.version;
}

}  // namespace
}  // namespace orvane_studio

// The order of start-up: the shell starts its page while audio is still
// starting, and is built, and its loop runs, only once audio and the plug-in
// link are up; the start-up trace notes the steps. run_studio ends its
// process: it runs in a child.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"
#include "studio/src/audio/fake_backend.h"
#include "studio/src/main/commands/online.h"
#include "studio/src/main/startup/start_trace.h"
#include "studio/src/main/startup/startup.h"

namespace orvane_studio {
namespace {

using namespace std::chrono_literals;

// The fake output system, whose default device is looked up (the first step of
// starting audio) only once the shell has started its page, or after 2 s;
// `saw_page` tells which.
class AfterPageBackend final : public audio::Backend {
public:
    AfterPageBackend(std::shared_ptr<audio::FakeBackend> inner, const std::atomic<bool>& started)
        : inner_(std::move(inner)), started_(started) {}

    std::shared_ptr<audio::Device> default_output_device() override {
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (!started_ && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        saw_page = started_.load();
        return inner_->default_output_device();
    }
    audio::Result<std::vector<std::shared_ptr<audio::Device>>> devices() override {
        return inner_->devices();
    }
    std::atomic<bool> saw_page{false};

private:
    std::shared_ptr<audio::FakeBackend> inner_;
    const std::atomic<bool>& started_;
};

// Notes what start-up asks of it, and writes the notes to `out` when its loop
// would run.
class NotingShell final : public Shell {
public:
    explicit NotingShell(int out) : out_(out) {}
    std::atomic<bool> started{false};
    const AfterPageBackend* audio = nullptr;

    std::optional<std::string> start(const Context& context, Core&) override {
        notes_ += "start " + context.window.title + ";";
        started = true;
        return std::nullopt;
    }
    std::optional<std::string> build(Context context, Core& core) override {
        notes_ += "build " + context.window.title + ";";
        notes_ += audio->saw_page ? "audio after the page;" : "audio before the page;";
        // What the page's first command finds: audio up on the fake device.
        Call call{"app_info", nlohmann::json::object(),
                  Responder("app_info", [this](Reply reply) { notes_ += reply.text + ";"; })};
        core.invoke_handler(call);
        return std::nullopt;
    }
    void run(Core&) override {
        notes_ += "run";
        [[maybe_unused]] const ssize_t n = write(out_, notes_.data(), notes_.size());
        close(out_);
    }

private:
    int out_;
    std::string notes_;
};

TEST(Startup, TheShellStartsWhileAudioStartsAndIsBuiltOnceAudioRuns) {
    orvane::testing::TempFolder home;
    orvane::plugin::testing::ScopedEnv env;
    env.set("HOME", home.path().c_str());
    env.set("XDG_DATA_HOME", home.file("data").c_str());
    const std::string trace = home.file("trace");
    env.set(kStartTraceVariable, trace.c_str());
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        close(pipe_ends[0]);
        NotingShell shell(pipe_ends[1]);
        auto fake = std::make_shared<audio::FakeBackend>();
        audio::FakeBackend::DeviceSpec speakers;
        speakers.name = "Speakers";
        fake->set_devices({speakers}, 0);
        Startup startup;
        startup.inner = [] {
            Context context;
            context.window.title = "Studio";
            return context;
        };
        startup.online = offline_services;
        auto backend = std::make_shared<AfterPageBackend>(fake, shell.started);
        shell.audio = backend.get();
        startup.audio_backend = backend;
        run_studio(shell, std::move(startup));
    }
    close(pipe_ends[1]);
    std::string notes;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) notes.append(buffer, n);
    close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Audio started while the page did, and was up, on the fake device, when
    // the shell was built.
    EXPECT_EQ(notes.substr(0, notes.find(";{")), "start Studio;build Studio;audio after the page")
        << notes;
    EXPECT_NE(notes.find(R"({"device":"Speakers")"), std::string::npos) << notes;
    EXPECT_NE(notes.find(R"("audioError":null)"), std::string::npos) << notes;
    EXPECT_TRUE(notes.ends_with(";run")) << notes;

    // The start-up trace names each step once, with its time, in the order
    // they happened.
    std::map<std::string, long long> marks;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const auto blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        ASSERT_EQ(line.find_first_not_of("0123456789"), blank) << line;
        EXPECT_TRUE(marks.emplace(line.substr(blank + 1), std::stoll(line.substr(0, blank))).second)
            << line;
    }
    for (const char* step :
         {"start", "context built", "audio started", "link started", "state ready", "shell built"})
        EXPECT_TRUE(marks.count(step)) << step;
    EXPECT_LE(marks["start"], marks["context built"]);
    EXPECT_LE(marks["audio started"], marks["link started"]);
    EXPECT_LE(marks["link started"], marks["state ready"]);
    EXPECT_LE(marks["state ready"], marks["shell built"]);
}

}  // namespace
}  // namespace orvane_studio

// The studio's command core: the cost of a command through invoke_handler
// (app_info; get_params of 64 ids; meters with 8 plug-ins connected), DAW
// follow over 64 unchanged parameters, a round trip through the loopback
// adapter on a kept-alive connection (median), and start-up of
// orvane-studio-ipc to its first answer (median).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "bench/scratch_folder.h"
#include "studio/src/audio/fake_backend.h"
#include "studio/src/main/adapter/adapter.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/startup/startup.h"

// Times studio commands at three depths: called straight through the core, sent over HTTP to an
// adapter inside this process, and answered by a separately spawned program. The in-process
// benchmarks share one BenchStudio, built at first use, so state that one of them sets is still
// there for those that run later. Building it also changes HOME and XDG_DATA_HOME for the whole
// process, which is why the start-up benchmark puts together its own environment for the child.
// The two HTTP benchmarks collect a time per iteration themselves and report the median as a
// counter.
extern char** environ;

namespace {

using namespace orvane_studio;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A project "com.bench" with the parameters p0 .. p63.
std::string project_of_64() {
    Json parameters = Json::array();
    for (int i = 0; i < 64; ++i)
        parameters.push_back(
            {{"id", "p" + std::to_string(i)}, {"name", "P"}, {"min", 0}, {"max", 1}});
    // In nlohmann::json a braced list becomes an object only if every element is a pair led by a
    // string; {"in -> out"} therefore stays an array of one string.
    return Json{
        {"orvane", 0},
        {"product", {{"id", "com.bench"}, {"name", "Bench"}, {"vendor", "Ex"}}},
        {"graph",
         {{"nodes", {{{"id", "in"}, {"type", "input"}}, {{"id", "out"}, {"type", "output"}}}},
          {"connections", {"in -> out"}}}},
        {"parameters", parameters}}
        .dump();
}

// A studio on the scripted audio output, its user folders in a scratch
// folder, the project of 64 parameters open and eight plug-ins of it connected.
struct BenchStudio {
    orvane::bench::ScratchFolder folder;
    StudioState made;
    // Holds a raw pointer to made.state, so it is declared after made and would be destroyed
    // before it.
    std::unique_ptr<Core> core;
    std::vector<int> plugins;

    // The environment is set before start_state and socket_path run, so that a lookup of the user
    // folders there lands in the scratch folder.
    BenchStudio() {
        ::setenv("HOME", folder.path.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder.path + "/data").c_str(), 1);
        auto backend = std::make_shared<audio::FakeBackend>();
        audio::FakeBackend::DeviceSpec speakers;
        speakers.name = "Speakers";
        backend->set_devices({speakers}, 0);
        made = start_state(backend);
        core =
            std::make_unique<Core>(command_table(offline_services(made.pending)), made.state.get());
        const std::string project = project_of_64();
        load_engine(made.state->engine, folder.path, project);
        made.state->set_session(project);
        const auto path = remote::Remote::socket_path();
        // Without a socket path no plug-in is connected and the studio is still usable.
        for (int i = 0; i < 8 && path; ++i) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path->c_str());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                ::send(fd, "hello com.bench\n", 16, MSG_NOSIGNAL);
                // The descriptor stays open so that the plug-in counts as connected during the
                // benchmarks.
                plugins.push_back(fd);
            }
        }
        // The clients are registered asynchronously, so this waits for all eight, at most 400
        // times 5 ms, about 2 s, and then goes on with however many there are.
        for (int i = 0; i < 400 && made.state->remote->lock_clients().clients.size() < 8; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Only for commands that answer before invoke_handler returns: the responder writes into the
    // local reply by reference, and a later answer would find it gone.
    Reply call(const std::string& name, const Json& args) {
        Reply reply;
        Call c{name, args, Responder(name, [&reply](Reply r) { reply = std::move(r); })};
        core->invoke_handler(c);
        return reply;
    }
};

BenchStudio& studio() {
    static BenchStudio* s = new BenchStudio;  // kept: the link threads use it to the end
    return *s;
}

// The names must match the parameter ids that project_of_64 gives out, p0 to p63.
Json ids_of_64() {
    Json ids = Json::array();
    for (int i = 0; i < 64; ++i) ids.push_back("p" + std::to_string(i));
    return ids;
}

void BM_AppInfo(benchmark::State& state) {
    BenchStudio& s = studio();
    const Json args = Json::object();
    for (auto _ : state) benchmark::DoNotOptimize(s.call("app_info", args));
}
BENCHMARK(BM_AppInfo)->Unit(benchmark::kMicrosecond);

void BM_GetParams64(benchmark::State& state) {
    BenchStudio& s = studio();
    const Json args = {{"ids", ids_of_64()}};
    for (auto _ : state) benchmark::DoNotOptimize(s.call("get_params", args));
}
BENCHMARK(BM_GetParams64)->Unit(benchmark::kMicrosecond);

void BM_MetersWith8Plugins(benchmark::State& state) {
    BenchStudio& s = studio();
    const Json args = {{"names", Json::array()}};
    for (auto _ : state) benchmark::DoNotOptimize(s.call("meters", args));
    // One more call after the timed loop reads the value for the counter, so parsing the reply
    // costs the measurement nothing.
    state.counters["daw"] = Json::parse(s.call("meters", args).text)["daw"].get<double>();
}
BENCHMARK(BM_MetersWith8Plugins)->Unit(benchmark::kMicrosecond);

void BM_FollowControls64Unchanged(benchmark::State& state) {
    BenchStudio& s = studio();
    s.made.state->remote->follow = true;
    ov_engine* engine = s.made.state->engine.audio->shared->engine;
    // The first pass takes in the current values outside the timing; the timed passes then find
    // nothing changed.
    s.made.state->follow_controls(engine);
    for (auto _ : state) s.made.state->follow_controls(engine);
}
BENCHMARK(BM_FollowControls64Unchanged)->Unit(benchmark::kMicrosecond);

// Takes a copy because it sorts. The result is in the unit of the input, and for an even count it
// is the upper middle value: 7 times give index 3, 2000 give index 1000. No times give 0.
double median_us(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

void BM_AdapterRoundTrip(benchmark::State& state) {
    BenchStudio& s = studio();
    // The HTTP client blocks this thread while it waits, so the core's executor needs a thread of
    // its own to run the command.
    std::thread loop([&] { s.core->executor().run(); });
    {
        Adapter adapter(*s.core, main::inner());
        httplib::Client client("127.0.0.1", adapter.port());
        client.set_keep_alive(true);
        // Without this, Nagle's algorithm could hold back small writes and add its delay to the
        // round trip.
        client.set_tcp_nodelay(true);
        client.set_default_headers(
            {{"Cookie", std::string(kSessionCookie) + "=" + adapter.token()}});
        std::vector<double> times;
        for (auto _ : state) {
            const auto start = Clock::now();
            auto res = client.Post("/ipc/app_info", "{}", "application/json");
            times.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            if (!res || res->status != 200) state.SkipWithError("the adapter did not answer");
        }
        state.counters["median_us"] = median_us(times);
    }
    // The block above has ended the client and the adapter while the executor still ran; only then
    // is it stopped, and the thread joined, since destroying a joinable std::thread ends the
    // program.
    s.core->executor().stop();
    loop.join();
}
BENCHMARK(BM_AdapterRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// orvane-studio-ipc from its start to its first answer of app_info, without a sound server.
void BM_StartupToFirstAnswer(benchmark::State& state) {
    orvane::bench::ScratchFolder folder;
    const std::string access = folder.path + "/access.json";
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The inherited values are left out so that the entries added below are the only ones of
        // their name.
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0)
            entries.push_back(entry);
    }
    entries.push_back("HOME=" + folder.path);
    entries.push_back("XDG_DATA_HOME=" + folder.path + "/data");
    entries.push_back("ORVANE_STUDIO_ADAPTER_FILE=" + access);
    entries.push_back("PULSE_SERVER=unix:" + folder.path + "/no-sound-server");
    std::vector<char*> envp;
    // The pointers lead into the strings of entries, so nothing may be added to entries from here
    // on.
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<double> times;
    for (auto _ : state) {
        // A file left by the previous iteration would offer an old port and token.
        std::filesystem::remove(access);
        std::string program = ORVANE_STUDIO_IPC;
        char* argv[] = {program.data(), nullptr};
        const auto start = Clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("orvane-studio-ipc did not start");
            break;
        }
        bool answered = false;
        while (!answered && Clock::now() - start < std::chrono::seconds(10)) {
            std::ifstream in(access);
            // Parsing without exceptions turns a half-written file into a discarded value, which
            // is no object, so the loop simply tries again.
            const Json info = in ? Json::parse(in, nullptr, false) : Json();
            if (info.is_object() && info.contains("port")) {
                httplib::Client client("127.0.0.1", info["port"].get<int>());
                client.set_default_headers({{"Cookie", std::string(kSessionCookie) + "=" +
                                                           info["token"].get<std::string>()}});
                auto res = client.Post("/ipc/app_info", "{}", "application/json");
                answered = res && res->status == 200;
            }
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Taken before the program is told to end, so its shutdown is not counted.
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        if (!answered) state.SkipWithError("no answer within 10 s");
    }
    state.counters["median_ms"] = median_us(times);
}
BENCHMARK(BM_StartupToFirstAnswer)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

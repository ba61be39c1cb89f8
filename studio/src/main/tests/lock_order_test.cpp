// The studio's lock order (the audio lock, the meter-slot cache, the open
// project, the plug-in clients) under the thread sanitizer: meters and
// set_param with DAW follow on the event loop, project loads, sends and
// prunes of the plug-in link, plug-ins arriving and leaving, and the render
// callback, all at once.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <thread>

#include "studio/src/audio/audio_testing.h"
#include "studio/src/main/tests/fake_studio.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using testing::FakeStudio;

// Connects a plug-in of `id` to the studio's socket; the descriptor, or -1.
int connect_plugin(const std::string& id) {
    const auto path = remote::Remote::socket_path();
    if (!path) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path->c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string hello = "hello " + id + "\n";
    ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
    return fd;
}

TEST(LockOrder, CommandsLinkAndRenderRunTogether) {
    FakeStudio studio;
    const std::string project =
        Json{{"orvane", 0},
             {"product", {{"id", "com.x"}, {"name", "X"}, {"vendor", "Ex"}}},
             {"graph",
              {{"nodes",
                {{{"id", "in"}, {"type", "input"}},
                 {{"id", "c"}, {"type", "compressor"}},
                 {{"id", "out"}, {"type", "output"}}}},
               {"connections", {"in -> c", "c -> out"}}}},
             {"parameters", {{{"id", "a"}, {"name", "A"}, {"min", 0}, {"max", 1}}}}}
            .dump();
    studio.load(project);
    studio.state.remote->follow = true;
    ASSERT_EQ(studio.call("transport", Json{{"play", true}}).text, "null");

    constexpr int kRounds = 300;
    std::atomic<bool> done{false};
    std::thread render([&] {
        while (!done) studio.backend->render(256);
    });
    std::thread plugins([&] {
        while (!done) {
            const int fd = connect_plugin("com.x");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (fd >= 0) ::close(fd);
        }
    });
    std::thread link([&] {
        remote::Remote& remote = *studio.state.remote;
        while (!done) {
            remote.send("com.x", "set a 0.5\n");
            {
                auto clients = remote.lock_clients();
                remote::Remote::prune(clients.clients);
            }
            std::this_thread::yield();
        }
    });
    // The event loop: the commands one at a time, as the page sends them.
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(studio.call("set_param", Json{{"id", "a"}, {"value", (i % 10) / 10.0}}).text,
                  "null");
        const Reply meters = studio.call("meters", Json{{"names", {"c.gr", "nothing"}}});
        EXPECT_EQ(meters.kind, Reply::Kind::json) << meters.text;
        if (i % 50 == 0) studio.load(project);
    }
    done = true;
    render.join();
    plugins.join();
    link.join();
}

}  // namespace
}  // namespace orvane_studio

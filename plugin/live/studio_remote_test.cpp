// The studio connection against a real Unix-socket server in a fake user's
// data folder: greeting, lines, reconnect pacing, end of stream, the 1 MiB
// cap, the socket path limit and the check of the server's user.
#include "plugin/live/studio_remote.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/unix_server.h"

namespace orvane::plugin {
namespace {

using Clock = StudioRemote::Clock;
using testing::UnixServer;

class StudioRemoteTest : public ::testing::Test {
protected:
    StudioRemoteTest() {
        env.set("HOME", nullptr);
        env.set("XDG_DATA_HOME", (temp.path() + "/data").c_str());
    }
    std::string socketPath() const { return temp.path() + "/data/Orvane/LiveLink/studio.sock"; }
    std::vector<RemoteMove> poll(Clock::time_point now = Clock::now()) {
        std::vector<RemoteMove> out;
        remote.poll("com.example.fx", out, now);
        return out;
    }
    // Polls until the lines arrive (the socket delivers them at once; the
    // loop only guards against a slow machine).
    std::vector<RemoteMove> pollFor(size_t count) {
        std::vector<RemoteMove> all;
        for (int i = 0; i < 200 && all.size() < count; ++i) {
            auto got = poll();
            all.insert(all.end(), got.begin(), got.end());
            if (all.size() < count) ::usleep(1000);
        }
        return all;
    }

    orvane::testing::TempFolder temp;
    testing::ScopedEnv env;
    StudioRemote remote;
};

TEST_F(StudioRemoteTest, GreetsAndReadsMovesAcrossPolls) {
    EXPECT_EQ(StudioRemote::socketPath(), socketPath());
    UnixServer server(socketPath());
    ASSERT_TRUE(server.ok());
    EXPECT_TRUE(poll().empty());
    ASSERT_TRUE(remote.connected());
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.readLine(), "hello com.example.fx\n");

    // An idle poll reads nothing and stays connected.
    EXPECT_TRUE(poll().empty());
    EXPECT_TRUE(remote.connected());

    ASSERT_TRUE(server.send("set a 1\nSET x 2\nset b 2\nset c"));
    EXPECT_EQ(pollFor(2), (std::vector<RemoteMove>{{"a", 1}, {"b", 2}}));
    ASSERT_TRUE(server.send(" 3\n"));
    EXPECT_EQ(pollFor(1), (std::vector<RemoteMove>{{"c", 3}}));
    // Moves already in the list stay; new ones are appended.
    ASSERT_TRUE(server.send("set d 4\n"));
    std::vector<RemoteMove> out{{"kept", 0}};
    for (int i = 0; i < 200 && out.size() < 2; ++i, ::usleep(1000))
        remote.poll("com.example.fx", out, Clock::now());
    EXPECT_EQ(out, (std::vector<RemoteMove>{{"kept", 0}, {"d", 4}}));

    remote.close();
    EXPECT_FALSE(remote.connected());
    EXPECT_TRUE(server.clientClosed());
}

TEST_F(StudioRemoteTest, ReconnectsAtMostOnceASecond) {
    const auto start = Clock::now();
    EXPECT_TRUE(poll(start).empty());  // nobody listens: the attempt fails
    EXPECT_FALSE(remote.connected());
    UnixServer server(socketPath());
    ASSERT_TRUE(server.ok());
    // The same second: no second attempt.
    poll(start + std::chrono::milliseconds(999));
    EXPECT_FALSE(remote.connected());
    EXPECT_FALSE(server.pending());
    // One second after the first attempt: connected, greeted.
    poll(start + std::chrono::seconds(1));
    EXPECT_TRUE(remote.connected());
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.readLine(), "hello com.example.fx\n");

    // The studio goes: the poll that notices closes; the next poll may try
    // again at once (the last attempt is more than a second old) and greets anew.
    server.closeClient();
    const auto gone = start + std::chrono::seconds(5);
    poll(gone);
    EXPECT_FALSE(remote.connected());
    poll(gone + std::chrono::milliseconds(30));
    EXPECT_TRUE(remote.connected());
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.readLine(), "hello com.example.fx\n");
}

TEST_F(StudioRemoteTest, LinesSentJustBeforeTheStudioClosesAreKept) {
    UnixServer server(socketPath());
    ASSERT_TRUE(server.ok());
    poll();
    ASSERT_TRUE(server.accept());
    server.readLine();
    ASSERT_TRUE(server.send("set a 1\nset b"));
    server.closeClient();
    ::usleep(20000);
    // One poll sees the line and the end of stream together.
    EXPECT_EQ(poll(), (std::vector<RemoteMove>{{"a", 1}}));
    EXPECT_FALSE(remote.connected());
}

TEST_F(StudioRemoteTest, ALineBeyondTheCapDropsTheConnection) {
    UnixServer server(socketPath());
    ASSERT_TRUE(server.ok());
    poll();
    ASSERT_TRUE(server.accept());
    server.readLine();
    ASSERT_TRUE(server.send("set a 1\n"));
    EXPECT_EQ(pollFor(1), (std::vector<RemoteMove>{{"a", 1}}));
    // 1,048,577 bytes without a newline, written while the client reads.
    const std::string flood(RemoteLineBuffer::kMaxPending + 1, 'x');
    std::thread writer([&] { server.send(flood); });
    for (int i = 0; i < 2000 && remote.connected(); ++i) {
        EXPECT_TRUE(poll().empty());
        ::usleep(500);
    }
    EXPECT_FALSE(remote.connected());
    writer.join();
    EXPECT_TRUE(server.clientClosed());
}

TEST_F(StudioRemoteTest, NoSocketWithoutAUserFolderOrWithATooLongPath) {
    env.set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(StudioRemote::socketPath(), "");
    EXPECT_FALSE(remote.connect("com.example.fx"));

    // A data folder that makes the path one byte too long for the address.
    const size_t limit = remoteSocketPathLimit();
    EXPECT_EQ(limit, 107u);
    const std::string tail = "/Orvane/LiveLink/studio.sock";
    std::string data = temp.path() + "/";
    data += std::string(limit + 1 - data.size() - tail.size(), 'd');
    env.set("XDG_DATA_HOME", data.c_str());
    ASSERT_EQ(StudioRemote::socketPath().size(), limit + 1);
    // Even a server at the path cut to the limit is not reached.
    EXPECT_FALSE(remote.connect("com.example.fx"));
    EXPECT_TRUE(poll().empty());
    EXPECT_FALSE(remote.connected());

    // One byte shorter fits.
    data.pop_back();
    env.set("XDG_DATA_HOME", data.c_str());
    UnixServer server(StudioRemote::socketPath());
    ASSERT_TRUE(server.ok());
    EXPECT_TRUE(remote.connect("com.example.fx"));
}

// A server of another user at the path is refused (the check of the peer's
// credentials). Needs root to run a server as another user.
TEST_F(StudioRemoteTest, AServerOfAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to start a server as another user";
    std::filesystem::create_directories(temp.path() + "/data/Orvane/LiveLink");
    std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
    std::filesystem::permissions(temp.path() + "/data/Orvane/LiveLink",
                                 std::filesystem::perms::all);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(2);
        (void)!::write(ready[1], "r", 1);
        for (;;) {
            const int c = ::accept(fd, nullptr, nullptr);
            if (c >= 0) ::close(c);
        }
    }
    ::close(ready[1]);
    char c = 0;
    const bool started = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (started) {
        EXPECT_FALSE(remote.connect("com.example.fx"));
        EXPECT_FALSE(remote.connected());
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(started) << "the other user's server did not start";
    // The same path served by this user is accepted.
    UnixServer server(socketPath());
    ASSERT_TRUE(server.ok());
    EXPECT_TRUE(remote.connect("com.example.fx"));
}

}  // namespace
}  // namespace orvane::plugin

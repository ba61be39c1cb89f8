// The server on a real socket in a temporary home: who serves, what it says,
// and the plug-in's own client talking to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "plugin/live/studio_remote.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/remote/remote.h"
#include "studio/src/remote/value_text.h"

// Starts the studio's socket server in a temporary home and drives it from outside, through raw
// sockets and the plug-in's StudioRemote, then checks the client list, the bytes that arrive and
// what reaches stderr. The SocketServer fixture points HOME at a temporary folder, so the path the
// server derives lies there. Greetings are handled on the server's own detached thread, so the
// tests wait with `eventually` for a client count instead of reading it once. One test runs this
// same program again as a second studio, which acts during static initialisation. The peer check
// does without the server and hands an accepted socket straight to Remote::welcome.
extern char** environ;

namespace orvane_studio::remote {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kAnother = "another Orvane Studio is controlling plugins in the DAW\n";

// Everything written to the standard error stream while the object lives.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()), saved_(::dup(2)) {
        // Text buffered before the capture goes to the old stream; flushed after the switch, it
        // would land in the file.
        std::fflush(stderr);
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    // Ends the capture before reading, so whatever is written to stderr after this call is not in
    // the result. A second call reads the same file again.
    std::string text() {
        restore();
        std::string out;
        // Descriptor 2 was a duplicate of this file's descriptor and shared its offset, which the
        // captured writes left at the end.
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
        return out;
    }

private:
    void restore() {
        // Both text() and the destructor come here; -1 marks the stream as already put back, so
        // the second call does nothing.
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

// Returns an empty Fd when nobody listens at `path`, which the tests use as a yes or no answer.
// The address is zeroed and one byte is held back from the copy, so the path stays terminated.
Fd connect_to(const fs::path& path) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Fd();
    return fd;
}

// Checks the condition at once and then about every 5 ms. The deadline is looked at after a failed
// check, so a condition that comes true during the last sleep still counts.
template <typename Condition>
bool eventually(Condition&& condition,
                std::chrono::milliseconds within = std::chrono::milliseconds(3000)) {
    const auto deadline = Clock::now() + within;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The lock is a temporary that ends with this expression, so the server's thread can admit clients
// between two calls.
std::size_t client_count(Remote& remote) { return remote.lock_clients().clients.size(); }

// Member order matters: env_ and socket_ are built from the path of temp_, which therefore has to
// come first.
class SocketServer : public ::testing::Test {
protected:
    orvane::testing::TempFolder temp_;
    testing::FolderEnv env_{{{"HOME", temp_.path() + "/home"}}};
    fs::path socket_ = temp_.path() + "/home/.local/share/Orvane/LiveLink/studio.sock";
};

TEST_F(SocketServer, ServesThePluginsOwnClient) {
    EXPECT_EQ(Remote::socket_path(), socket_);
    StderrCapture quiet;
    auto remote = Remote::start();
    EXPECT_EQ(quiet.text(), "");
    ASSERT_TRUE(fs::is_socket(socket_));

    orvane::plugin::StudioRemote one, two, other;
    ASSERT_TRUE(one.connect("com.example.synth"));
    ASSERT_TRUE(two.connect("com.example.synth"));
    ASSERT_TRUE(other.connect("com.example.other"));
    // A connect can succeed before the server's thread has accepted it and read the greeting, so
    // the count is waited for.
    ASSERT_TRUE(eventually([&] { return client_count(*remote) == 3; }));

    remote->send("com.example.synth", set_line("cutoff", 0.5) + set_line("width", 50));
    for (auto* plugin : {&one, &two}) {
        std::vector<orvane::plugin::RemoteMove> moves;
        ASSERT_TRUE(eventually([&] {
            plugin->poll("com.example.synth", moves);
            return moves.size() == 2;
        }));
        EXPECT_EQ(moves[0], (orvane::plugin::RemoteMove{"cutoff", 0.5}));
        EXPECT_EQ(moves[1], (orvane::plugin::RemoteMove{"width", 50}));
    }
    std::vector<orvane::plugin::RemoteMove> none;
    other.poll("com.example.other", none);
    EXPECT_TRUE(none.empty());

    one.close();
    // The lock is held through the whole wait, so the condition prunes and counts through `locked`
    // instead of calling client_count, which would lock again. Closing `one` leaves 2 of the 3
    // clients.
    auto locked = remote->lock_clients();
    ASSERT_TRUE(eventually([&] {
        Remote::prune(locked.clients);
        return locked.clients.size() == 2;
    }));
}

// Closing a bound socket leaves its file behind, and a bind to an existing file fails. The server
// finds that no one answers there, unlinks the file and binds anew.
TEST_F(SocketServer, AStaleSocketFileIsReplaced) {
    fs::create_directories(socket_.parent_path());
    {
        Fd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket_.c_str());
        ASSERT_EQ(::bind(stale.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }  // bound, never listened, closed: a crashed studio's file
    ASSERT_FALSE(connect_to(socket_));
    StderrCapture quiet;
    auto remote = Remote::start();
    EXPECT_EQ(quiet.text(), "");
    // No wait is needed: start() has called listen before it returns, and the kernel completes a
    // connect without waiting for accept.
    EXPECT_TRUE(connect_to(socket_));
}

TEST_F(SocketServer, NoDataFolderNoServerNothingSaid) {
    env_.set("HOME", nullptr);
    EXPECT_EQ(Remote::socket_path(), std::nullopt);
    StderrCapture quiet;
    auto remote = Remote::start();
    EXPECT_EQ(quiet.text(), "");
    // Without a path start() still returns a usable Remote with no server behind it, so callers
    // can send without a null check.
    ASSERT_TRUE(remote);
    EXPECT_FALSE(remote->follow.load());
    remote->send("a", "set x 1\n");
    EXPECT_EQ(client_count(*remote), 0u);
}

TEST_F(SocketServer, ASocketPathBeyondTheAddressIsRefusedBeforeBinding) {
    // The 100 letters with their slash make 101 bytes and "/Orvane/LiveLink/studio.sock" adds 28:
    // 129 bytes before the temporary folder's own path is counted, against the 108 that sun_path
    // holds on Linux.
    const std::string data = temp_.path() + "/" + std::string(100, 'd');
    env_.set("XDG_DATA_HOME", data.c_str());
    StderrCapture said;
    Remote::start();
    EXPECT_EQ(said.text(), "cannot listen on " + data +
                               "/Orvane/LiveLink/studio.sock: File name too long (os error 36)\n");
    // The length is checked before the folders are created, so a refusal leaves nothing on disk.
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(SocketServer, AStudioHoldingTheLockKeepsAnotherFromBinding) {
    fs::create_directories(socket_.parent_path());
    // A flock belongs to the open file description, so this lock conflicts with the one start()
    // tries on its own descriptor, even within one process. Nobody listens here, so the probe by
    // connect finds no one and the lock alone decides.
    Fd lock(::open((socket_.parent_path() / "studio.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                   0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
    StderrCapture said;
    Remote::start();
    EXPECT_EQ(said.text(), kAnother);
    EXPECT_FALSE(fs::exists(socket_));
}

// As the child of SecondStudioInAnotherProcess, this program is a second
// studio starting: it starts its Remote and ends before any test runs.
const bool kSecondStudio = [] {
    if (!std::getenv("ORVANE_REMOTE_CHILD")) return false;
    Remote::start();
    // _Exit runs no destructors or exit handlers and need not flush streams, so the message is
    // flushed by hand.
    std::fflush(stderr);
    std::_Exit(0);
}();

TEST_F(SocketServer, SecondStudioInAnotherProcessLeavesTheLinkToTheFirst) {
    auto remote = Remote::start();
    const std::string said = temp_.file("child.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::setenv("ORVANE_REMOTE_CHILD", "1", 1);
    char* argv[] = {const_cast<char*>("studio_remote_tests"), nullptr};
    pid_t child = 0;
    // The child inherits the fixture's HOME through `environ` and so looks for the same socket.
    // The variable that turns it into a studio is set just around this call.
    const int spawned = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
    ::unsetenv("ORVANE_REMOTE_CHILD");
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream file(said);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), kAnother);

    // The first still serves.
    orvane::plugin::StudioRemote plugin;
    ASSERT_TRUE(plugin.connect("com.example.synth"));
    // The count of 1 also shows that the child's probe, which connected without a greeting, did
    // not become a client.
    ASSERT_TRUE(eventually([&] { return client_count(*remote) == 1; }));
}

TEST_F(SocketServer, SilentConnectionsNeverLockAPluginOut) {
    auto remote = Remote::start();
    std::vector<Fd> silent;
    // Fills the waiting list exactly, so that the next connection accepted pushes out its first
    // entry, silent.front().
    for (std::size_t i = 0; i < Remote::kMaxWaitingGreetings; ++i) {
        silent.push_back(connect_to(socket_));
        ASSERT_TRUE(silent.back());
    }
    // A real plug-in greets after them: it is kept, long before the silent
    // ones time out, and the one that waited longest is closed for it.
    orvane::plugin::StudioRemote plugin;
    ASSERT_TRUE(plugin.connect("com.example.synth"));
    EXPECT_TRUE(
        eventually([&] { return client_count(*remote) == 1; }, std::chrono::milliseconds(1000)));
    pollfd entry{silent.front().get(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 1000), 1);
    char byte;
    // Zero means end of stream: the studio closed this connection, and the one second allowed
    // above is shorter than the greeting time of two.
    EXPECT_EQ(::recv(silent.front().get(), &byte, 1, MSG_DONTWAIT), 0);
}

// Plug-ins that never read cannot stall the studio's sends.
TEST_F(SocketServer, ClientsThatNeverReadNeverHoldASend) {
    auto remote = Remote::start();
    std::vector<Fd> greeted;
    for (int i = 0; i < 300; ++i) {
        greeted.push_back(connect_to(socket_));
        ASSERT_TRUE(greeted.back());
        const std::string hello = "hello com.example.synth\n";
        ASSERT_EQ(::send(greeted.back().get(), hello.data(), hello.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(hello.size()));
    }
    ASSERT_TRUE(eventually([&] { return client_count(*remote) == Remote::kMaxClientsPerProduct; }));
    // The count reaches its cap while later greetings may still be queued. One admitted during the
    // sends would replace a client or join after the others were dropped, and spoil the final
    // count of 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every greeting is read
    const std::string lines = set_line("cutoff", 0.5) + std::string(2000, '#') + "\n";
    // Each send carries more than 2,001 bytes, so 200 of them offer every client over 400,000
    // bytes that nobody reads.
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        remote->send("com.example.synth", lines);
        ASSERT_LT(Clock::now() - start, std::chrono::milliseconds(100)) << "send " << i;
    }
    EXPECT_EQ(client_count(*remote), 0u) << "the clients whose buffers filled are dropped";
}

// Thousands of connections hold a bounded number of the studio's descriptors.
TEST_F(SocketServer, ThousandsOfConnectionsLeaveDescriptorsFree) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Both ends of each connection live in this process, so the soft limit is raised, but not past
    // the hard limit, which setrlimit would refuse.
    const rlimit more{std::min<rlim_t>(8192, limit.rlim_max), limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &more), 0);
    auto remote = Remote::start();
    const auto open_descriptors = [] {
        std::size_t n = 0;
        // The iterator's own descriptor is counted too, both before and after, so it cancels out
        // in the comparison.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    const std::size_t before = open_descriptors();
    std::vector<Fd> ends;
    for (int i = 0; i < 3000; ++i) {
        ends.push_back(connect_to(socket_));
        ASSERT_TRUE(ends.back()) << i;
        // 100 ids with 30 connections each, so the bound on the whole list is tested as well as
        // the one per id.
        const std::string hello = "hello p" + std::to_string(i % 100) + "\n";
        ASSERT_GT(::send(ends.back().get(), hello.data(), hello.size(), MSG_NOSIGNAL), 0);
    }
    ASSERT_TRUE(eventually([&] { return client_count(*remote) == Remote::kMaxClients; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The test's own 3000 ends aside, the studio keeps a bounded number.
    EXPECT_LE(open_descriptors(),
              before + ends.size() + Remote::kMaxClients + Remote::kMaxWaitingGreetings);
    // A real plug-in still gets in.
    orvane::plugin::StudioRemote plugin;
    ASSERT_TRUE(plugin.connect("com.example.synth"));
    EXPECT_TRUE(eventually([&] {
        const auto locked = remote->lock_clients();
        for (const Client& c : locked.clients)
            if (c.id == "com.example.synth") return true;
        return false;
    }));
    // Lowering the limit closes nothing, but new descriptors fail while the low numbers are taken,
    // so the ends are released first.
    ends.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

TEST(PeerCheck, APeerOfAnotherUserIsClosed) {
    if (::getuid() != 0) GTEST_SKIP() << "only root can connect as another user";
    // An abstract socket: no folder permission stands in the way.
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "orvane-peer-test-" + std::to_string(::getpid());
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length of an abstract name is part of its identity, so it counts exactly the family
    // field, the leading zero byte and the name. With process id 4242 that is 2 + 1 + 21 = 24 on
    // Linux.
    const socklen_t size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);

    // User 0 is the test's own user and must be admitted; 65534 sends the same greeting and must
    // be refused.
    for (const uid_t uid : {uid_t{0}, uid_t{65534}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child leaves through _exit, so it never runs the parent's test code or cleanup;
            // codes 2, 3 and 4 tell which step failed.
            if (uid != 0 && ::setuid(uid) != 0) ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) ::_exit(3);
            const char hello[] = "hello com.example.synth\n";
            if (::send(fd, hello, sizeof hello - 1, 0) != sizeof hello - 1) ::_exit(4);
            char byte;
            (void)::recv(fd, &byte, 1, 0);  // until the studio closes or the test ends
            ::_exit(0);
        }
        Fd stream(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(stream);
        auto remote = std::make_shared<Remote>();
        Remote::welcome(remote, std::move(stream));
        // welcome() reads the greeting on this thread, so the count is final once it returns.
        EXPECT_EQ(client_count(*remote), uid == 0 ? 1u : 0u) << "uid " << uid;
        // This has to come before waitpid: for user 0 the Remote still owns the stream, and the
        // child stays in recv until it is closed.
        remote.reset();  // closes the stream: the child ends
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace orvane_studio::remote

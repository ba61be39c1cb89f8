// The greeting, sending and pruning of the plug-in link, over socket pairs:
// one end is the studio's client stream, the other the plug-in.
#include "studio/src/remote/remote.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace orvane_studio::remote {
namespace {

using Clock = std::chrono::steady_clock;

// A connected pair: `studio` goes to the Remote, `plugin` stays in the test.
struct Pair {
    Fd studio, plugin;
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        studio.reset(fds[0]);
        plugin.reset(fds[1]);
    }
};

void write_text(const Fd& fd, const std::string& text) {
    ASSERT_EQ(::send(fd.get(), text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
}

// What the plug-in end can read now, without waiting.
std::string available(const Fd& fd) {
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = ::recv(fd.get(), chunk, sizeof chunk, MSG_DONTWAIT)) > 0) text.append(chunk, got);
    return text;
}

// True when the studio closed its end: the plug-in reads end of stream, or a
// reset when the studio closed with bytes left unread.
bool closed_by_studio(const Fd& plugin) {
    pollfd entry{plugin.get(), POLLIN, 0};
    if (::poll(&entry, 1, 1000) != 1) return false;
    char byte;
    const ssize_t got = ::recv(plugin.get(), &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

std::vector<std::string> ids(Remote& remote) {
    auto locked = remote.lock_clients();
    std::vector<std::string> out;
    for (const Client& client : locked.clients) out.push_back(client.id);
    return out;
}

// Greets the remote with `text` and returns the plug-in end.
Fd greet(const std::shared_ptr<Remote>& remote, const std::string& text, bool close_after = false) {
    Pair pair;
    write_text(pair.plugin, text);
    if (close_after) ::shutdown(pair.plugin.get(), SHUT_WR);
    Remote::welcome(remote, std::move(pair.studio));
    return std::move(pair.plugin);
}

TEST(Greeting, AcceptedLinesGiveTheId) {
    const std::pair<std::string, std::string> cases[] = {
        {"hello com.example.synth\r\n", "com.example.synth"},
        {"hello  x\n", " x"},
        {"  hello x  \n", "x"},
        {"hello " + std::string(1017, 'a') + "\n", std::string(1017, 'a')},  // 1024 bytes
        {"hello a\nset x 1\n", "a"},
    };
    for (const auto& [text, id] : cases) {
        auto remote = std::make_shared<Remote>();
        Fd plugin = greet(remote, text);
        EXPECT_EQ(ids(*remote), std::vector<std::string>{id}) << text;
        EXPECT_EQ(available(plugin), "") << "the studio writes nothing unasked";
    }
}

TEST(Greeting, OtherLinesCloseTheConnection) {
    const std::string cases[] = {
        "hello\n",
        "HELLO x\n",
        "hi x\n",
        "\n",
        "hello \n",
        "hello \xff\xfe\n",
        "hello " + std::string(1018, 'a') + "\n",  // 1025 bytes
        "hello " + std::string(2042, 'a'),         // 2 KiB without a line feed
    };
    for (const std::string& text : cases) {
        auto remote = std::make_shared<Remote>();
        Fd plugin = greet(remote, text);
        EXPECT_TRUE(ids(*remote).empty()) << text.substr(0, 40);
        EXPECT_TRUE(closed_by_studio(plugin)) << text.substr(0, 40);
    }
}

TEST(Greeting, SilenceIsClosedAfterTwoSeconds) {
    auto remote = std::make_shared<Remote>();
    Pair pair;
    const auto start = Clock::now();
    Remote::welcome(remote, std::move(pair.studio));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_TRUE(ids(*remote).empty());
    EXPECT_TRUE(closed_by_studio(pair.plugin));
}

TEST(Greeting, TwoSecondsInTotalNotPerRead) {
    auto remote = std::make_shared<Remote>();
    Pair pair;
    // One byte every 300 ms never completes a line within 2 s.
    std::thread trickle([fd = pair.plugin.get()] {
        for (int i = 0; i < 10; ++i) {
            if (::send(fd, "h", 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const auto start = Clock::now();
    Remote::welcome(remote, std::move(pair.studio));
    const auto took = Clock::now() - start;
    trickle.join();
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_TRUE(ids(*remote).empty());
}

TEST(Greeting, WithoutLineFeedThenClosedIsAcceptedThenPruned) {
    auto remote = std::make_shared<Remote>();
    Fd plugin = greet(remote, "hello com.example.synth", true);
    EXPECT_EQ(ids(*remote), std::vector<std::string>{"com.example.synth"});
    plugin.reset();
    auto locked = remote->lock_clients();
    Remote::prune(locked.clients);
    EXPECT_TRUE(locked.clients.empty());
}

class Sending : public ::testing::Test {
protected:
    std::shared_ptr<Remote> remote_ = std::make_shared<Remote>();
    Fd a1_ = greet(remote_, "hello a\n");
    Fd b_ = greet(remote_, "hello b\n");
    Fd a2_ = greet(remote_, "hello a\n");
};

TEST_F(Sending, EveryClientOfTheIdGetsTheTextOthersNothing) {
    remote_->send("a", "set cutoff 0.5\n");
    EXPECT_EQ(available(a1_), "set cutoff 0.5\n");
    EXPECT_EQ(available(a2_), "set cutoff 0.5\n");
    EXPECT_EQ(available(b_), "");
    remote_->send("unknown", "set cutoff 1\n");
    EXPECT_EQ(available(a1_) + available(a2_) + available(b_), "");
    EXPECT_EQ(ids(*remote_), (std::vector<std::string>{"a", "b", "a"}));
}

TEST_F(Sending, APeerThatClosedIsDroppedWithoutSigpipe) {
    a1_.reset();
    remote_->send("a", "set cutoff 0.5\n");  // SIGPIPE would end this test program
    EXPECT_EQ(ids(*remote_), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(available(a2_), "set cutoff 0.5\n");
}

TEST_F(Sending, APeerThatStopsReadingIsDroppedWithoutAWait) {
    const std::string lots(4 << 20, 'x');  // far beyond the socket's buffer
    const auto start = Clock::now();
    remote_->send("b", lots);
    // The figure itself comes from the benchmark; this bound only shows that
    // the send does not wait for the peer (it used to wait 50 ms per peer).
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_EQ(ids(*remote_), (std::vector<std::string>{"a", "a"}));
}

// The list is bounded per product id and in all: a new client replaces the
// oldest of its id, or, with every place taken, the oldest of the id with
// the most clients.
TEST(Admitting, ClientsAreBoundedPerProductAndInAll) {
    Remote remote;
    std::vector<Fd> peers;
    const auto add = [&](const std::string& id) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        peers.emplace_back(pair[1]);
        remote.admit(Client{id, Fd(pair[0])});
    };
    const auto count = [&](const std::string& id) {
        std::size_t n = 0;
        const auto locked = remote.lock_clients();
        for (const Client& c : locked.clients) n += c.id == id;
        return n;
    };
    add("real");
    for (std::size_t i = 0; i < 3 * Remote::kMaxClientsPerProduct; ++i) add("flood");
    EXPECT_EQ(count("flood"), Remote::kMaxClientsPerProduct);
    EXPECT_EQ(count("real"), 1u);
    for (std::size_t i = 0; i < 2 * Remote::kMaxClients; ++i) add("f" + std::to_string(i % 40));
    EXPECT_EQ(remote.lock_clients().clients.size(), Remote::kMaxClients);
    EXPECT_EQ(count("real"), 1u) << "a plug-in is never crowded out by a flood of others";
}

TEST_F(Sending, PruneKeepsTalkativeAndSilentClientsDropsEnded) {
    write_text(a1_, std::string(100, 'z'));
    b_.reset();
    auto locked = remote_->lock_clients();
    Remote::prune(locked.clients);
    ASSERT_EQ(locked.clients.size(), 2u);
    EXPECT_EQ(locked.clients[0].id, "a");

    // 64 bytes were read of the 100: 36 are left for the next prune.
    char rest[100];
    EXPECT_EQ(::recv(locked.clients[0].stream.get(), rest, sizeof rest, MSG_DONTWAIT), 36);
    Remote::prune(locked.clients);
    EXPECT_EQ(locked.clients.size(), 2u) << "silent clients stay";
    int flags = ::fcntl(locked.clients[0].stream.get(), F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << "the stream stays blocking";
}

}  // namespace
}  // namespace orvane_studio::remote

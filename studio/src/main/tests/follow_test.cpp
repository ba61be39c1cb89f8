// DAW follow through the real plug-in link: plug-ins connect to the studio's
// socket, greet with their product id and receive the "set" lines of the
// parameters that move in the live engine.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "studio/src/main/tests/fake_studio.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using testing::FakeStudio;
using namespace std::chrono_literals;

// A plug-in instance on the studio's socket.
class Plugin {
public:
    // Returns once the studio lists this client, after at most 400 waits of 5 ms, about 2 s.
    // Without the wait a test could send parameter lines before the studio knows the plug-in's
    // product. The count is taken before connecting, so plug-ins have to be made one after
    // another.
    Plugin(FakeStudio& studio, const std::string& id) {
        const std::size_t before = clients(studio);
        const auto path = remote::Remote::socket_path();
        EXPECT_TRUE(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path->c_str());
        fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        EXPECT_EQ(::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string hello = "hello " + id + "\n";
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE, which would end the whole test process.
        EXPECT_EQ(::send(fd_.get(), hello.data(), hello.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(hello.size()));
        // The greeting is read on a thread of its own: wait until the client is listed.
        for (int i = 0; i < 400 && clients(studio) == before; ++i) std::this_thread::sleep_for(5ms);
        EXPECT_EQ(clients(studio), before + 1);
    }

    // One read of what has arrived, waiting at most `wait` for the first byte.
    std::string read(std::chrono::milliseconds wait = 100ms) {
        pollfd entry{fd_.get(), POLLIN, 0};
        // Both a timeout and a connection closed by the studio come back as an empty string. One
        // call takes at most 4096 bytes, and lines that arrived together are returned together.
        if (::poll(&entry, 1, static_cast<int>(wait.count())) != 1) return "";
        char chunk[4096];
        const ssize_t got = ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        return got > 0 ? std::string(chunk, got) : "";
    }

    void close() { fd_.reset(); }

    // Only the number is copied out, so no reference to the client list outlives the temporary
    // that lock_clients returns.
    static std::size_t clients(FakeStudio& studio) {
        return studio.state.remote->lock_clients().clients.size();
    }

private:
    remote::Fd fd_;
};

// A project with the parameters "a" (0..1) and "b" (0..200000).
std::string follow_project(const std::string& product_id = "com.x") {
    return Json{
        {"orvane", 0},
        {"product", {{"id", product_id}, {"name", "Follow"}, {"vendor", "Ex"}}},
        {"graph",
         {{"nodes", {{{"id", "in"}, {"type", "input"}}, {{"id", "out"}, {"type", "output"}}}},
          {"connections", {"in -> out"}}}},
        {"parameters",
         {{{"id", "a"}, {"name", "A"}, {"min", 0}, {"max", 1}, {"default", 0}},
          {{"id", "b"}, {"name", "B"}, {"min", 0}, {"max", 200000}, {"default", 0}}}}}
        .dump();
}

// The same project as the page may hold it while editing: a product id that
// is no text, and entries without a text id among the parameters.
std::string odd_session(const Json& product_id) {
    Json project = Json::parse(follow_project());
    project["product"]["id"] = product_id;
    Json& parameters = project["parameters"];
    // Both inserts go to position 1, so the later one ends up in front: "a", the entry without an
    // id, the numbered one, "b", then the plain text.
    parameters.insert(parameters.begin() + 1, Json{{"id", 7}, {"name", "Numbered"}});
    parameters.insert(parameters.begin() + 1, Json{{"name", "No id"}});
    parameters.push_back("not an object");
    return project.dump();
}

class Follow : public ::testing::Test {
protected:
    // Writes straight to the engine, past the set_param command, which also compares and sends.
    // Moves made this way stay unsent until follow() is called, so a test can gather several of
    // them.
    void set(const char* id, double value) {
        ov_engine_set_param(studio_.engine(), ov_engine_param_index(studio_.engine(), id), value);
    }
    void follow() { studio_.state.follow_controls(studio_.engine()); }

    FakeStudio studio_;
};

TEST_F(Follow, NothingIsSentBeforeAProjectIsOpen) {
    Plugin plugin(studio_, "com.x");
    studio_.state.remote->follow = true;
    // The command is answered normally even with no project open, so the empty read below is about
    // following and not about a refused call.
    ASSERT_EQ(studio_.call("set_param", Json{{"id", "a"}, {"value", 1}}).text, "null");
    follow();
    EXPECT_EQ(plugin.read(), "");
}

TEST_F(Follow, SendsTheChangesSinceTheLastComparison) {
    Plugin plugin(studio_, "com.x");
    studio_.load(follow_project());
    studio_.state.remote->follow = true;
    // The value 0.5 becomes the snapshot and is not sent; the next command's 0.25 differs from it
    // and is.
    ASSERT_EQ(studio_.call("set_param", Json{{"id", "a"}, {"value", 0.5}}).text, "null");
    EXPECT_EQ(plugin.read(), "") << "the first comparison after opening only takes the snapshot";
    ASSERT_EQ(studio_.call("set_param", Json{{"id", "a"}, {"value", 0.25}}).text, "null");
    EXPECT_EQ(plugin.read(), "set a 0.25\n");
    set("a", 1.0);
    set("b", 100000.0);
    follow();
    // Whole values are written without a fraction or an exponent: 1.0 as "1" and 100000.0 as
    // "100000".
    EXPECT_EQ(plugin.read(), "set a 1\nset b 100000\n") << "two changes in one write";
    follow();
    EXPECT_EQ(plugin.read(), "") << "nothing changed";
}

TEST_F(Follow, MovesWhileFollowIsOffAreNeverSent) {
    Plugin plugin(studio_, "com.x");
    studio_.load(follow_project());
    follow();
    set("a", 0.75);
    follow();
    studio_.state.remote->follow = true;
    // Turning follow on must not bring up the earlier move. If 0 were still the value compared
    // against, this call would send "set a 0.75".
    follow();
    EXPECT_EQ(plugin.read(), "");
}

TEST_F(Follow, ANaNParameterIsSentAtEveryCall) {
    Plugin plugin(studio_, "com.x");
    studio_.load(follow_project());
    studio_.state.remote->follow = true;
    // Takes the snapshot with both parameters at 0, so the "a" that the reader below reports as 0
    // never counts as a change.
    follow();
    // The engine keeps every value finite; a reader stands in for one that is not.
    const auto nan_b = [&](const std::vector<std::string>& ids) {
        std::vector<double> values(ids.size(), 0.0);
        values.at(1) = std::nan("");
        return values;
    };
    for (int i = 0; i < 3; ++i) {
        studio_.state.follow_values(nan_b);
        EXPECT_EQ(plugin.read(), "set b NaN\n") << i;
    }
}

TEST_F(Follow, WithoutATextProductIdTheLinesReachNoPlugin) {
    Plugin plugin(studio_, "com.x");
    // The engine gets the well-formed project while the session gets the odd one, so the parameter
    // does move and only the product id is unusable. An id of 42 is kept as an empty text, which
    // matches no greeting.
    studio_.load(follow_project(), odd_session(42));
    studio_.state.remote->follow = true;
    follow();
    set("a", 0.5);
    follow();
    EXPECT_EQ(plugin.read(), "");
    const std::lock_guard<std::mutex> guard(studio_.state.followed_project.lock);
    EXPECT_EQ(studio_.state.followed_project.session.product_id, "");
}

TEST_F(Follow, OnlyEntriesWithATextIdAreFollowedInFileOrder) {
    Plugin plugin(studio_, "com.x");
    studio_.load(follow_project(), odd_session("com.x"));
    {
        // The inner block gives the lock back before follow() below works on the same session.
        const std::lock_guard<std::mutex> guard(studio_.state.followed_project.lock);
        EXPECT_EQ(studio_.state.followed_project.session.param_ids,
                  (std::vector<std::string>{"a", "b"}));
    }
    studio_.state.remote->follow = true;
    follow();
    set("b", 2.5);
    set("a", 0.5);
    follow();
    // "b" was moved first, yet "a" is sent first: the order comes from the parameter list, not
    // from the moves.
    EXPECT_EQ(plugin.read(), "set a 0.5\nset b 2.5\n");
}

TEST_F(Follow, TextThatIsNotJsonLeavesTheSessionAlone) {
    studio_.load(follow_project());
    // Text that cannot be parsed is ignored, so the session made by the load before it stays in
    // place.
    studio_.state.set_session("{not json");
    const std::lock_guard<std::mutex> guard(studio_.state.followed_project.lock);
    EXPECT_EQ(studio_.state.followed_project.session.product_id, "com.x");
}

TEST_F(Follow, MetersCountThePluginsOfTheOpenProduct) {
    // Two clients share one product and the third has another, so a count of all connections would
    // give 3 where 2 is expected.
    Plugin first(studio_, "com.x"), second(studio_, "com.x"), other(studio_, "com.y");
    const auto daw = [&] { return studio_.json("meters", Json{{"names", Json::array()}})["daw"]; };
    EXPECT_EQ(daw(), 0) << "no project open";
    studio_.load(follow_project());
    EXPECT_EQ(daw(), 2);
    second.close();
    // Nothing waits between the close and this count, so a closed connection has to be noticed by
    // the time the meters are next read.
    EXPECT_EQ(daw(), 1) << "a plug-in that went away is dropped";
    studio_.load(follow_project("com.z"));
    EXPECT_EQ(daw(), 0) << "another product's plug-ins do not count";
}

}  // namespace
}  // namespace orvane_studio

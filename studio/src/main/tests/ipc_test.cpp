// The studio as a process, with the loopback adapter as its shell: its
// threads on a real sound server and without one, the plug-in link shared by
// two studios, a failing context, and the adapter's access rules.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/testing/temp_folder.h"
#include "studio/src/audio/pulse_server.h"
#include "studio/src/main/tests/studio_process.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using audio::testing::PulseServer;
using testing::StudioProcess;
using namespace std::chrono_literals;

// User folders for one studio, and a sound server that is not there.
class Folders {
public:
    // Environment for a studio process whose home, data and cache folders all lie below the one
    // temporary folder, so two processes given the same map share their data folder and with it
    // the socket of the plug-in link.
    std::map<std::string, std::string> env(bool with_sound_server = false) const {
        std::map<std::string, std::string> values = {{"HOME", folder.path()},
                                                     {"XDG_DATA_HOME", folder.file("data")},
                                                     {"XDG_CACHE_HOME", folder.file("cache")},
                                                     {"XDG_MUSIC_DIR", ""},
                                                     {"TMPDIR", ""}};
        // PulseAudio's client library takes its server from this variable. A socket path that
        // nothing creates makes the connection fail even on a machine with a running server; with
        // `true` the key is left out, so this map does not decide the server.
        if (!with_sound_server) values["PULSE_SERVER"] = "unix:" + folder.file("no-sound-server");
        return values;
    }
    // Built from the same data folder that env() hands to the process. If the studio binds its
    // socket elsewhere, greeted_plugin cannot connect and the stale socket test prepares the wrong
    // file.
    std::string socket() const { return folder.file("data") + "/Orvane/LiveLink/studio.sock"; }

    orvane::testing::TempFolder folder;
};

// A plug-in's end of the studio socket, greeted with the product `id`; -1
// when it cannot connect or greet.
int greeted_plugin(const std::string& socket, const std::string& id) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array, 108 bytes on Linux. A longer path is cut but still
    // terminated, so the connect that follows would look for a different file; the temporary
    // folder's path has to stay short.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    const std::string hello = "hello " + id + "\n";
    // The greeting is sent only after a successful connect, and a partial send counts as failure.
    // MSG_NOSIGNAL turns a closed peer into an error return, where SIGPIPE would end the whole
    // test program.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(hello.size())) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and closes it. Success means that the kernel took the
    // greeting, not that the studio has read it, so the tests that greet many plug-ins sleep
    // before they go on.
    return fd;
}

// Compares whole names, not prefixes. Linux keeps at most 15 characters of a thread name, so a
// longer name asked for here could not match.
bool has_thread(const StudioProcess& studio, const std::string& name) {
    return studio.threads().count(name) > 0;
}

TEST(StudioProcess, WithoutASoundServerItRunsWithoutAudioAndMidi) {
    Folders folders;
    StudioProcess studio(folders.folder.path(), folders.env());
    ASSERT_GT(studio.port(), 0) << studio.errors();
    const auto [status, body] = studio.call("app_info");
    ASSERT_EQ(status, 200) << body;
    const Json info = Json::parse(body);
    EXPECT_EQ(info["device"], "");
    EXPECT_EQ(info["sampleRate"], 0.0);
    EXPECT_TRUE(info["audioError"].is_string());
    EXPECT_EQ(info["loops"], Json::array());
    EXPECT_EQ(info["phrases"], Json::parse(R"(["chords","bass","arp","melody"])"));
    // HOME is the temporary folder, so the projects folder is expected below it and not in the
    // home of whoever runs the tests.
    EXPECT_EQ(info["projectsDir"], folders.folder.file("Music/Orvane/Projects"));
    // The `names` key is present, though its list is empty, because a missing key is refused
    // first: on a studio without audio, `{}` gets the "invalid args" text instead of the start
    // error.
    EXPECT_EQ(studio.call("meters", R"({"names":[]})"),
              std::make_pair(400, info["audioError"].get<std::string>()))
        << "commands that need audio answer with the start error";
    // The thread of the plug-in link does not depend on audio; it is missing only when another
    // studio holds the link, as the next test shows.
    EXPECT_TRUE(has_thread(studio, "studio-remote"));
    EXPECT_FALSE(has_thread(studio, "orvane-midi")) << "no MIDI without audio";
    EXPECT_EQ(studio.stop(), 0) << studio.errors();
}

TEST(StudioProcess, ASecondStudioLeavesTheLinkToTheFirstAndStillAnswers) {
    Folders folders;
    StudioProcess first(folders.folder.path(), folders.env());
    // The first studio is checked before the second is started, since the order of starting
    // decides which of them gets the link.
    ASSERT_GT(first.port(), 0) << first.errors();
    const orvane::testing::TempFolder other;
    // Only the folder passed as first argument differs. Both processes get the same environment
    // and so the same socket path, which is what makes them compete for the link.
    StudioProcess second(other.path(), folders.env());
    ASSERT_GT(second.port(), 0) << second.errors();
    EXPECT_EQ(second.errors(), "another Orvane Studio is controlling plugins in the DAW\n");
    EXPECT_EQ(second.call("app_info").first, 200);
    EXPECT_FALSE(has_thread(second, "studio-remote"));
    EXPECT_EQ(first.errors(), "");
    EXPECT_EQ(second.stop(), 0);
    EXPECT_EQ(first.stop(), 0);
}

// Thousands of plug-in connections, greeted, under the usual limit of 1024
// descriptors: the studio still makes and opens projects.
TEST(StudioProcess, ThousandsOfPluginConnectionsLeaveTheCommandsWorking) {
    Folders folders;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A child process inherits the limits in force when it starts, so the soft limit is lowered
    // before the studio is made. A soft limit above the hard one is refused, hence the min: a hard
    // limit of 4096 gives 1024 here and 4096 for `more` below.
    const rlimit usual{std::min<rlim_t>(1024, limit.rlim_max), limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    StudioProcess studio(folders.folder.path(), folders.env());
    // Raised again once the studio has been started: this process holds 3000 sockets itself, while
    // the studio keeps the limit it inherited.
    const rlimit more{std::min<rlim_t>(8192, limit.rlim_max), limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &more), 0);
    ASSERT_GT(studio.port(), 0) << studio.errors();
    std::vector<int> plugins;
    for (int i = 0; i < 3000; ++i) {
        // 3000 connections share 200 product ids, 15 for each id, so the studio meets both many
        // products and many plug-ins of one product.
        plugins.push_back(
            greeted_plugin(folders.socket(), "com.example.p" + std::to_string(i % 200)));
        ASSERT_GE(plugins.back(), 0) << i;
    }
    // Gives the studio time to take in the waiting connections and greetings, so that the commands
    // run while it is crowded and not before.
    std::this_thread::sleep_for(1s);
    const auto made =
        studio.call("create_project", R"({"template":"drive","name":"Crowded","vendor":"Me"})");
    ASSERT_EQ(made.first, 200) << made.second;
    // The answer is a JSON string holding the new project's folder; parsing removes its quotes and
    // escapes, and dump() below puts them back for the next command.
    const std::string dir = Json::parse(made.second);
    const auto opened = studio.call("open_project", Json{{"dir", dir}}.dump());
    EXPECT_EQ(opened.first, 200) << opened.second;
    for (const int fd : plugins) ::close(fd);
    // The limit belongs to the whole test program, so it goes back to its first value for the
    // tests that run after this one.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(studio.stop(), 0) << studio.errors();
}

// Plug-ins of the open product that never read: DAW follow writes to them
// until their buffers are full, and set_param stays quick all along.
TEST(StudioProcess, PluginsThatNeverReadLeaveSetParamQuick) {
    if (!audio::testing::pulse_installed()) GTEST_SKIP() << "no PulseAudio server installed";
    PulseServer server({{"studio_out", "StudioOut", 2}});
    ASSERT_TRUE(server.ready()) << server.failure();
    Folders folders;
    // `true` leaves PULSE_SERVER out of the map; the default would point the studio at a missing
    // server and it would start without audio.
    StudioProcess studio(folders.folder.path(), folders.env(true));
    ASSERT_GT(studio.port(), 0) << studio.errors();
    const auto made =
        studio.call("create_project", R"({"template":"drive","name":"Loud","vendor":"Me"})");
    ASSERT_EQ(made.first, 200) << made.second;
    const std::string dir = Json::parse(made.second);
    // A long control id fills a plug-in's buffer in a few dozen moves.
    Json project = Json::parse(std::ifstream(dir + "/project.json"));
    // Over the 120 moves below, the id alone comes to 120 x 4000 = 480000 bytes for each plug-in.
    const std::string id(4000, 'd');
    project["parameters"][0]["id"] = id;
    ASSERT_EQ(
        studio.call("save_project", Json{{"dir", dir}, {"json", project.dump(2)}}.dump()).first,
        200);
    // Opened only after the save, so that the open project has the control under its long id when
    // set_param names it.
    ASSERT_EQ(studio.call("open_project", Json{{"dir", dir}}.dump()).first, 200);
    ASSERT_EQ(studio.call("set_daw_follow", R"({"on":true})").first, 200);
    // The plug-ins greet with the id of the open project's product, because DAW follow is meant
    // for that product's plug-ins; with another id their buffers would stay empty and the test
    // would prove nothing.
    const std::string product = project["product"]["id"];
    std::vector<int> plugins;
    for (int i = 0; i < 300; ++i) {
        plugins.push_back(greeted_plugin(folders.socket(), product));
        ASSERT_GE(plugins.back(), 0) << i;
    }
    std::this_thread::sleep_for(500ms);
    auto slowest = 0ms;
    for (int i = 0; i < 120; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // The values run from 1 to 30 and start over (i = 29 gives 30, i = 30 gives 1), so no call
        // repeats the value just before it.
        const auto answer =
            studio.call("set_param", Json{{"id", id}, {"value", 1.0 + (i % 30)}}.dump());
        ASSERT_EQ(answer.first, 200) << answer.second;
        // The worst call is kept, not the average, since one blocked write would stall a single
        // call and vanish among 120. The cast drops fractions: 99.9 ms counts as 99.
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start));
    }
    EXPECT_LT(slowest, 100ms) << "the slowest set_param";
    for (const int fd : plugins) ::close(fd);
    EXPECT_EQ(studio.stop(), 0) << studio.errors();
}

TEST(StudioProcess, AStaleSocketFileIsBoundAgain) {
    Folders folders;
    // bind creates the socket file but not the folders above it, so they have to exist first.
    std::filesystem::create_directories(std::filesystem::path(folders.socket()).parent_path());
    {
        // A socket file whose listener has gone, as a crashed studio leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", folders.socket().c_str());
        // bind makes the file and closing the descriptor does not remove it. What stays is a path
        // that exists but refuses connections, and on which a plain bind fails because the address
        // is in use.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(std::filesystem::exists(folders.socket()));
    StudioProcess studio(folders.folder.path(), folders.env());
    ASSERT_GT(studio.port(), 0) << studio.errors();
    EXPECT_EQ(studio.errors(), "");
    EXPECT_TRUE(has_thread(studio, "studio-remote"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", folders.socket().c_str());
    // The file's existence would prove nothing here, as it was there before the studio. A
    // connection succeeds only when a process listens behind it.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << "the studio listens on it";
    ::close(fd);
}

TEST(StudioProcess, AFailingContextExits101) {
    Folders folders;
    StudioProcess studio(folders.folder.path(), folders.env(),
                         {"--page", folders.folder.file("no-page")});
    // wait_exit and not stop: the process has to end by itself, within the ten seconds.
    EXPECT_EQ(studio.wait_exit(10s), 101);
    EXPECT_NE(studio.errors().find("the generated context failed during creation"),
              std::string::npos)
        << studio.errors();
    EXPECT_EQ(studio.port(), 0) << "no adapter was started";
}

TEST(StudioProcess, OnASoundServerItsThreadsRunAndItPlays) {
    if (!audio::testing::pulse_installed()) GTEST_SKIP() << "no PulseAudio server installed";
    PulseServer server({{"studio_out", "StudioOut", 2}});
    ASSERT_TRUE(server.ready()) << server.failure();
    // The recording begins before the studio starts, so it covers all that the studio plays.
    const auto monitor = server.record("studio_out", 2, 48000);
    Folders folders;
    StudioProcess studio(folders.folder.path(), folders.env(true));
    ASSERT_GT(studio.port(), 0) << studio.errors();
    for (const char* name : {"orvane-audio", "orvane-midi", "studio-remote"})
        EXPECT_TRUE(has_thread(studio, name)) << name;
    const auto [status, body] = studio.call("app_info");
    ASSERT_EQ(status, 200) << body;
    // Compared as text, not as parsed JSON, so the order of the keys and the form `48000.0` are
    // part of what is checked. The folder goes through dump() to get the same quotes and escapes.
    EXPECT_EQ(body, R"({"device":"StudioOut","sampleRate":48000.0,"audioError":null,)"
                    R"("loops":["mix","drums","bass","keys","guitar"],)"
                    R"("phrases":["chords","bass","arp","melody"],"projectsDir":)" +
                        Json(folders.folder.file("Music/Orvane/Projects")).dump() + "}");

    // No project is loaded into the live engine yet: bypass plays the loop as it is.
    ASSERT_EQ(studio.call("transport", R"({"play":true,"bypass":true})").first, 200);
    ASSERT_FALSE(monitor->wait_for(0, 1, 5s).empty());
    bool loud = false;
    // Up to 20 windows of 4800 frames, 0.1 s each at 48000 Hz, each beginning at the newest
    // recorded frame. A loop may have quiet moments, so one window above the threshold is enough.
    for (int w = 0; w < 20 && !loud; ++w) {
        const std::size_t from = monitor->frames();
        const std::vector<float> samples = monitor->wait_for(from, 4800, 5s);
        loud = audio::testing::rms(samples, 0, samples.size()) > 0.01;
    }
    EXPECT_TRUE(loud) << "the monitor is not silent";
    EXPECT_EQ(studio.stop(), 0) << studio.errors();
}

// The adapter's access rules, on one studio without audio.
class Adapter : public ::testing::Test {
protected:
    // One process serves a whole suite, so state carries over from test to test. AdapterAccess
    // inherits this function and is a suite of its own: it gets a fresh studio, and the static
    // pointers serve one suite at a time.
    static void SetUpTestSuite() {
        folders_ = new Folders;
        studio_ = new StudioProcess(folders_->folder.path(), folders_->env());
    }
    static void TearDownTestSuite() {
        // The studio goes first, because it works in the folders that the second delete gives up.
        delete studio_;
        delete folders_;
    }
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the bodies can rely
    // on a valid port and token.
    void SetUp() override { ASSERT_GT(studio_->port(), 0) << studio_->errors(); }

    // A client without the cookie.
    static httplib::Client bare() { return httplib::Client("127.0.0.1", studio_->port()); }
    static std::string cookie() { return std::string("orvane_session=") + studio_->token(); }
    static std::string host(const std::string& name) {
        return name + ":" + std::to_string(studio_->port());
    }

    // Static because GoogleTest makes a new fixture object for each test, while the studio has to
    // outlive them.
    static Folders* folders_;
    static StudioProcess* studio_;
};

Folders* Adapter::folders_ = nullptr;
StudioProcess* Adapter::studio_ = nullptr;

TEST_F(Adapter, TheAccessFileIsPrivate) {
    struct stat info {};
    ASSERT_EQ(::stat(studio_->access_file().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds; what remains must be read and
    // write for the owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(studio_->token().size(), 64u) << "32 random bytes";
}

TEST_F(Adapter, TheTokenSetsAStrictCookieAndRedirects) {
    auto c = bare();
    // As long as a real token, so the refusal has to come from the content and not from the
    // length.
    auto wrong = c.Get(("/?token=" + std::string(64, '0')).c_str());
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_FALSE(wrong->has_header("Set-Cookie"));
    auto right = c.Get(("/?token=" + studio_->token()).c_str());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 303);
    EXPECT_EQ(right->get_header_value("Location"), "/");
    const std::string set_cookie = right->get_header_value("Set-Cookie");
    // rfind from position 0 tests for a prefix. The semicolon closes the value, so a cookie with
    // extra characters after the token would fail.
    EXPECT_EQ(set_cookie.rfind(cookie() + ";", 0), 0u) << set_cookie;
    EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);
}

struct AccessCase {
    const char* what;
    const char* method;
    const char* path;
    bool with_cookie;
    const char* host;    // a name, joined with the adapter's port
    const char* origin;  // none when null
    int status;
};

class AdapterAccess : public Adapter, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AdapterAccess, Answers) {
    const AccessCase& c = GetParam();
    httplib::Headers headers = {{"Host", host(c.host)}};
    // The session cookie comes second, so the adapter has to find it among others and cannot just
    // compare the whole header.
    if (c.with_cookie) headers.emplace("Cookie", "theme=dark; " + cookie());
    // A browser's Origin carries the port too, so the same-origin case matches only with the
    // adapter's own port added.
    if (c.origin)
        headers.emplace("Origin", c.origin + std::string(":") + std::to_string(studio_->port()));
    auto client = bare();
    auto res = std::string(c.method) == "GET"
                   ? client.Get(c.path, headers)
                   : client.Post(c.path, headers, "{}", "application/json");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterAccess,
    ::testing::Values(
        AccessCase{"page", "GET", "/", true, "127.0.0.1", nullptr, 200},
        AccessCase{"page by name", "GET", "/index.html", true, "localhost", nullptr, 200},
        AccessCase{"same origin", "POST", "/ipc/app_info", true, "127.0.0.1", "http://127.0.0.1",
                   200},
        AccessCase{"no cookie: page", "GET", "/", false, "127.0.0.1", nullptr, 403},
        AccessCase{"no cookie: command", "POST", "/ipc/app_info", false, "127.0.0.1", nullptr, 403},
        AccessCase{"no cookie: events", "GET", "/events", false, "127.0.0.1", nullptr, 403},
        AccessCase{"foreign host", "POST", "/ipc/app_info", true, "evil.test", nullptr, 403},
        AccessCase{"foreign host: page", "GET", "/", true, "evil.test", nullptr, 403},
        AccessCase{"foreign origin", "POST", "/ipc/app_info", true, "127.0.0.1", "http://evil.test",
                   403},
        AccessCase{"foreign origin: token", "GET", "/?token=x", true, "127.0.0.1",
                   "http://evil.test", 403},
        AccessCase{"missing file", "GET", "/nothing.js", true, "127.0.0.1", nullptr, 404}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here and needs distinct names: "no
        // cookie: page" becomes "no_cookie__page". A new case must still differ from the others
        // after this replacement.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(Adapter, CommandsAnswerJsonRejectionsAndUnknownNames) {
    auto c = studio_->client();
    auto info = c.Post("/ipc/app_info", "", "application/json");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status, 200);
    EXPECT_EQ(info->get_header_value("Content-Type"), "application/json");

    auto rejected = c.Post("/ipc/meters", "{}", "application/json");
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->status, 400);
    EXPECT_EQ(rejected->get_header_value("Content-Type").rfind("text/plain", 0), 0u);
    EXPECT_EQ(rejected->body,
              "invalid args `names` for command `meters`: command meters missing required key "
              "names");

    // Command names are matched with their case: `app_info` exists, `App_Info` does not.
    auto unknown = c.Post("/ipc/App_Info", "{}", "application/json");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(unknown->body, "Command App_Info not found");

    auto bytes = c.Post("/ipc/select_loop", std::string("\x01\x02", 2), "application/octet-stream");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->status, 400);
    EXPECT_EQ(bytes->body,
              "invalid args `id` for command `select_loop`: command select_loop expected a value "
              "for key id but the IPC call used a bytes payload");
    // A bytes payload is refused only when the command asks for a key, as select_loop does;
    // app_info takes no arguments and answers.
    auto bytes_ok = c.Post("/ipc/app_info", std::string("\x01", 1), "application/octet-stream");
    ASSERT_TRUE(bytes_ok);
    EXPECT_EQ(bytes_ok->status, 200);

    // Unlike the empty body and the bytes above, a body sent as JSON has to parse even for a
    // command that needs no arguments.
    auto not_json = c.Post("/ipc/app_info", "{", "application/json");
    ASSERT_TRUE(not_json);
    EXPECT_EQ(not_json->status, 400);
}

// Compressing on loopback costs far more than it saves: the page's script once
// took most of a second to be compressed before its first byte went out.
TEST_F(Adapter, AnswersGoOutUncompressedWhateverTheClientAccepts) {
    auto c = bare();
    // Without this the client would unpack a compressed body by itself, and the text checks below
    // would pass for it.
    c.set_decompress(false);
    const httplib::Headers headers = {{"Cookie", cookie()},
                                      {"Accept-Encoding", "br, gzip, deflate"}};
    auto page = c.Get("/", headers);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_FALSE(page->has_header("Content-Encoding"));
    EXPECT_NE(page->body.find("<html"), std::string::npos) << "the page's own text";
    auto info = c.Post("/ipc/app_info", headers, "{}", "application/json");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status, 200);
    EXPECT_FALSE(info->has_header("Content-Encoding"));
    // With exceptions turned off, a body that is not JSON parses to a discarded value, so the
    // check fails and prints the body instead of throwing.
    EXPECT_TRUE(Json::parse(info->body, nullptr, false).is_object()) << info->body;
}

// An unchanged GUI frame answers no bytes: that answer ends too.
TEST_F(Adapter, AnEmptyAnswerEnds) {
    auto c = studio_->client();
    // An answer whose end is not signalled would leave the client waiting; the timeout turns that
    // into a failed request.
    c.set_read_timeout(std::chrono::seconds(5));
    const std::string frame = R"({"w": 8, "h": 4, "force": false})";
    auto first = c.Post("/ipc/gui_frame", R"({"w": 8, "h": 4, "force": true})", "application/json");
    ASSERT_TRUE(first);
    // Four bytes for each pixel: 8 x 4 x 4 = 128. This forced frame has to come first, since the
    // next request has the same size and is empty only because nothing changed since.
    EXPECT_EQ(first->body.size(), 8u * 4u * 4u);
    auto unchanged = c.Post("/ipc/gui_frame", frame, "application/json");
    ASSERT_TRUE(unchanged) << httplib::to_string(unchanged.error());
    EXPECT_EQ(unchanged->status, 200);
    EXPECT_EQ(unchanged->body, "");
}

TEST_F(Adapter, EventsStreamAsJsonLines) {
    auto c = studio_->client();
    std::string received;
    // Get returns only when the stream ends, so it runs on its own thread while this one sends the
    // signals. `received` is read after the join and needs no lock.
    std::thread listener([&] {
        // Data can arrive in pieces that split an event, so the search runs over everything
        // received so far. Returning false cancels the request, which is how the listener ends.
        c.Get("/events", [&](const char* data, std::size_t size) {
            received.append(data, size);
            return received.find("open-about") == std::string::npos;
        });
    });
    std::this_thread::sleep_for(300ms);
    studio_->signal(SIGUSR1);
    // Two different signals pending together may be handled in either order; the pause lets the
    // first be handled before the second, as the exact text below expects.
    std::this_thread::sleep_for(100ms);
    studio_->signal(SIGUSR2);
    listener.join();
    EXPECT_EQ(received,
              "{\"event\":\"open-settings\",\"payload\":null}\n"
              "{\"event\":\"open-about\",\"payload\":null}\n");
}

// Clients that drip the head of a request without ever finishing it hold the
// adapter's workers only until the head's time is up: the page is answered.
TEST_F(Adapter, ClientsThatDripTheirHeadCannotHoldTheWorkers) {
    std::vector<int> drips;
    for (int i = 0; i < 20; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(studio_->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        drips.push_back(fd);
    }
    std::atomic<bool> dripping{true};
    std::thread dripper([&] {
        // These 25 characters hold no blank line, and starting over adds none, so the head stays
        // unfinished. One byte each 200 ms also keeps a connection from looking idle: only a limit
        // on the whole head frees a worker.
        const std::string head = "GET /x HTTP/1.1\r\nX-Slow: ";
        for (std::size_t at = 0; dripping; at = (at + 1) % head.size()) {
            // The result is ignored because the adapter may already have closed some of these
            // connections, which is the outcome the test hopes for.
            for (const int fd : drips) (void)::send(fd, &head[at], 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(200ms);
        }
    });
    std::this_thread::sleep_for(500ms);  // every worker holds a dripping client
    auto c = studio_->client();
    // Longer than the 9 s allowed below, so a late answer is still received and reported by its
    // time, not as a client timeout.
    c.set_read_timeout(std::chrono::seconds(20));
    const auto start = std::chrono::steady_clock::now();
    auto answer = c.Post("/ipc/app_info", "{}", "application/json");
    const auto took = std::chrono::steady_clock::now() - start;
    // The dripper is stopped and joined before its sockets are closed, so it does not send on
    // closed descriptors, and before the assertion, since leaving the test with a joinable thread
    // would end the program.
    dripping = false;
    dripper.join();
    for (const int fd : drips) ::close(fd);
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_LT(took, 9s) << "answered once the dripping heads' time is up";
}

}  // namespace
}  // namespace orvane_studio

// The service calls against orvane-fake-service on loopback, with curl.
#include "studio/src/account/client.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"
#include "studio/src/account/secret_store.h"
#include "studio/src/account/sha256.h"
#include "studio/src/fake_service/fake_service_process.h"
#include "studio/src/folders/user_folders.h"

namespace orvane_studio::account {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::plugin::testing::readText;

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.running());
        fs::create_directories(home());
        env_.set("HOME", home().c_str());
        env_.set("TMPDIR", folder_.path().c_str());
        env_.set("ORVANE_API", service_.url().c_str());
        secrets_.set("tok-123");
        setup_.secrets = &secrets_;
        // A stand-in for curl that counts its starts and then becomes curl.
        counting_curl_ = folder_.file("counting-curl");
        std::ofstream(counting_curl_) << "#!/bin/sh\necho run >> '" << folder_.file("runs")
                                      << "'\nexec /usr/bin/curl \"$@\"\n";
        fs::permissions(counting_curl_, fs::perms::owner_all);
    }

    std::string home() const { return folder_.file("home"); }

    std::size_t runs() const {
        const std::string text = readText(folder_.file("runs"));
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    CallSetup counting() const {
        CallSetup setup = setup_;
        setup.curl = counting_curl_;
        return setup;
    }

    // The request files a call may have left in the private temporary folder.
    std::vector<std::string> request_files() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folders::user_temp_path(), error))
            if (entry.path().filename().string().rfind("orvane-request-", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::vector<std::string> files(std::size_t count) const {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            paths.push_back(folder_.file("file-" + std::to_string(i)));
            // Past 1 KiB, so that curl announces each body with "Expect: 100-continue".
            std::ofstream(paths.back(), std::ios::binary)
                << "bytes of " << i << '\0' << std::string(2048, static_cast<char>(i));
        }
        return paths;
    }

    orvane::testing::TempFolder folder_;
    orvane::plugin::testing::ScopedEnv env_;
    fake_service::FakeService service_;
    MemorySecretStore secrets_;
    CallSetup setup_;
    std::string counting_curl_;
};

TEST_F(ClientTest, AnswersStatusAndJsonBodyWithTheUrlJoinedByConcatenation) {
    service_.script("PATCH", "/v1/account",
                    json::array({{{"status", 201}, {"body", "{\"a\":1}"}}}));
    const auto reply = request_within("PATCH", "/v1/account", json{{"x", 2}}, "t", 15, setup_);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 201);
    EXPECT_EQ(reply->body, (json{{"a", 1}}));
    const json log = service_.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "PATCH");
    EXPECT_EQ(log[0]["target"], "/v1/account");
    EXPECT_EQ(log[0]["content_type"], "application/json");
    EXPECT_EQ(log[0]["body"], "{\"x\":2}");
}

TEST_F(ClientTest, ChunkedHtmlAnswerGivesItsStatusAndANullBody) {
    service_.script("GET", "/v1/news",
                    json::array({{{"status", 502},
                                  {"chunked", true},
                                  {"content_type", "text/html"},
                                  {"body", "<html>down</html>"}}}));
    const auto reply = request_within("GET", "/v1/news", std::nullopt, std::nullopt, 15, setup_);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 502);
    EXPECT_TRUE(reply->body.is_null());
}

TEST_F(ClientTest, BodiesTravelInlineUpTo32768BytesElseThroughAPrivateFile) {
    service_.script("POST", "/v1/mac/jobs", {}, {{"status", 200}});
    for (const std::size_t size : {std::size_t{32768}, std::size_t{32769}}) {
        SCOPED_TRACE(size);
        const json body = std::string(size - 2, 'b');  // the dump adds two quotes
        ASSERT_EQ(body.dump().size(), size);
        ASSERT_TRUE(request_within("POST", "/v1/mac/jobs", body, "t", 60, setup_));
    }
    const json log = service_.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["body"], json(std::string(32766, 'b')).dump());
    EXPECT_EQ(log[1]["body"], json(std::string(32767, 'b')).dump());
    EXPECT_TRUE(request_files().empty());
}

TEST_F(ClientTest, TwoLargeBodiesAtOnceBothArriveIntact) {
    service_.script("POST", "/v1/mac/blobs/missing", {}, {{"status", 200}, {"delay_ms", 200}});
    const json first = std::string(100000, 'x');
    const json second = std::string(100000, 'y');
    std::thread other(
        [&] { request_within("POST", "/v1/mac/blobs/missing", second, "t", 60, setup_); });
    request_within("POST", "/v1/mac/blobs/missing", first, "t", 60, setup_);
    other.join();
    std::vector<std::string> digests;
    for (const json& entry : service_.log()) digests.push_back(entry["sha256"]);
    std::sort(digests.begin(), digests.end());
    std::vector<std::string> expected{sha256_hex(first.dump()), sha256_hex(second.dump())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(digests, expected);
    EXPECT_TRUE(request_files().empty());
}

// The process ids of this process's children.
std::vector<int> children() {
    std::vector<int> pids;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readText("/proc/" + pid + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        if (parent == getpid()) pids.push_back(std::stoi(pid));
    }
    closedir(proc);
    return pids;
}

// The command line of curl while it runs: a child of this process.
std::optional<std::string> running_curl_cmdline() {
    for (int attempt = 0; attempt < 500; ++attempt) {
        for (const int pid : children()) {
            const std::string proc = "/proc/" + std::to_string(pid);
            if (readText(proc + "/stat").find("(curl)") != std::string::npos)
                return readText(proc + "/cmdline");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST_F(ClientTest, TheTokenTravelsOnlyInTheHeaderNeverOnTheCommandLine) {
    const std::string token = "a\"b\\c-secret";
    service_.script("GET", "/v1/account", {}, {{"status", 200}, {"delay_ms", 500}});
    std::optional<std::string> cmdline;
    std::thread watcher([&] { cmdline = running_curl_cmdline(); });
    ASSERT_TRUE(request_within("GET", "/v1/account", std::nullopt, token, 15, setup_));
    watcher.join();
    ASSERT_TRUE(cmdline);
    EXPECT_EQ(*cmdline, std::string("/usr/bin/curl\0-q\0-K\0-\0", 22));
    ASSERT_TRUE(request_within("GET", "/v1/account", std::nullopt, std::nullopt, 15, setup_));
    const json log = service_.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["authorization"], "Bearer " + token);
    EXPECT_TRUE(log[1]["authorization"].is_null());
}

TEST_F(ClientTest, UploadRunsCurlOncePer25FilesAndReportsEachAcceptedFile) {
    const auto paths = files(26);
    UploadItems items;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        items.emplace_back("/v1/mac/blobs/" + std::to_string(i), paths[i]);
        service_.script("PUT", items.back().first, {}, {{"status", 200}});
    }
    std::vector<std::size_t> progress;
    EXPECT_EQ(upload(
                  items, [&](std::size_t i) { progress.push_back(i); }, counting()),
              "");
    std::vector<std::size_t> expected(26);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(runs(), 2u);
    const json log = service_.log();
    ASSERT_EQ(log.size(), 26u);
    EXPECT_EQ(log[25]["authorization"], "Bearer tok-123");
    EXPECT_EQ(log[25]["content_type"], "application/octet-stream");
    EXPECT_EQ(log[25]["sha256"], sha256_hex(readText(paths[25])));
    EXPECT_EQ(upload({}, nullptr, counting()), "");
    EXPECT_EQ(runs(), 2u) << "an empty list starts no run";
}

struct UploadFailure {
    const char* reason;
    std::size_t file;  // the file whose reply is scripted
    json reply;
    std::string error;
    std::size_t progress_calls;
};

TEST_F(ClientTest, UploadFailuresGiveTheirCodes) {
    const UploadFailure cases[] = {
        {"forbidden_on_second_file", 1, {{"status", 403}}, "forbidden", 1},
        {"drop_on_25th_file", 24, {{"drop", true}}, "offline", 24},
        {"quota", 0, {{"status", 413}}, "quota", 0},
        {"other_status", 2, {{"status", 500}}, "server", 2},
    };
    const auto paths = files(25);
    for (const UploadFailure& c : cases) {
        SCOPED_TRACE(c.reason);
        UploadItems items;
        const std::string prefix = std::string("/v1/") + c.reason + "/";
        for (std::size_t i = 0; i < paths.size(); ++i) {
            items.emplace_back(prefix + std::to_string(i), paths[i]);
            // Every request for the file gets its reply: curl sends a request
            // again once when a reused connection ends without an answer.
            service_.script("PUT", items.back().first, {},
                            i == c.file ? c.reply : json{{"status", 200}});
        }
        std::size_t calls = 0;
        EXPECT_EQ(upload(
                      items, [&](std::size_t) { ++calls; }, setup_),
                  c.error);
        EXPECT_EQ(calls, c.progress_calls);
    }
}

TEST_F(ClientTest, WithoutATokenNothingIsSent) {
    secrets_.erase();
    const auto paths = files(1);
    EXPECT_EQ(upload({{"/v1/a", paths[0]}}, nullptr, setup_), "signed_out");
    EXPECT_EQ(download("/v1/a", folder_.file("out"), setup_).error, "signed_out");
    secrets_.set("");
    EXPECT_EQ(download("/v1/a", folder_.file("out"), setup_).error, "signed_out");
    secrets_.set("t");
    secrets_.fail_get = true;
    EXPECT_EQ(download("/v1/a", folder_.file("out"), setup_).error, "signed_out");
    EXPECT_TRUE(service_.log().empty());
}

TEST_F(ClientTest, DownloadWritesTheExactBytesOrRemovesTheFile) {
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    const std::string source = folder_.file("source");
    std::ofstream(source, std::ios::binary) << bytes;
    service_.script("GET", "/v1/mac/shells/a",
                    json::array({{{"status", 200}, {"body_file", source}, {"chunked", true}}}));
    service_.script("GET", "/v1/mac/shells/b", json::array({{{"status", 404}, {"body", "gone"}}}));
    service_.script("GET", "/v1/mac/shells/c", json::array({{{"status", 401}}}));
    const fs::path out = folder_.file("out");
    EXPECT_EQ(download("/v1/mac/shells/a", out, setup_).error, "");
    EXPECT_EQ(readText(out), bytes);
    EXPECT_EQ(download("/v1/mac/shells/b", out, setup_).error, "missing");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(download("/v1/mac/shells/c", out, setup_).error, "forbidden");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(service_.log()[0]["authorization"], "Bearer tok-123");
}

TEST_F(ClientTest, DownloadHashesWhatItWritesAndStopsAtItsLimit) {
    const std::string bytes(100000, 'b');
    const std::string source = folder_.file("source");
    std::ofstream(source, std::ios::binary) << bytes;
    const fs::path out = folder_.file("out");
    CallSetup limited = setup_;
    limited.max_download = bytes.size();
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "announced");
        const json reply{{"status", 200}, {"body_file", source}, {"chunked", chunked}};
        service_.script("GET", "/v1/a", json::array({reply, reply}));
        const Downloaded whole = download("/v1/a", out, limited);
        EXPECT_EQ(whole.error, "");
        EXPECT_EQ(whole.sha256, sha256_hex(bytes));
        EXPECT_EQ(whole.size, bytes.size());
        EXPECT_EQ(readText(out), bytes);
        limited.max_download = bytes.size() - 1;
        EXPECT_EQ(download("/v1/a", out, limited).error, "server");
        EXPECT_FALSE(fs::exists(out));
        limited.max_download = bytes.size();
    }
    // An empty body is an empty file.
    service_.script("GET", "/v1/a", json::array({{{"status", 200}}}));
    const Downloaded empty = download("/v1/a", out, setup_);
    EXPECT_EQ(empty.error, "");
    EXPECT_EQ(empty.sha256, sha256_hex(""));
    EXPECT_EQ(readText(out), "");
}

TEST_F(ClientTest, AMissingToolIsOfflineForEveryCall) {
    CallSetup missing = setup_;
    missing.curl = folder_.file("no-such-curl");
    const auto paths = files(1);
    const fs::path out = folder_.file("kept");
    std::ofstream(out) << "kept";
    EXPECT_FALSE(request_within("GET", "/v1/news", std::nullopt, std::nullopt, 15, missing));
    EXPECT_EQ(upload({{"/v1/a", paths[0]}}, nullptr, missing), "offline");
    EXPECT_EQ(download("/v1/a", out, missing).error, "offline");
    EXPECT_EQ(readText(out), "kept") << "a run that never started leaves the file";
}

TEST_F(ClientTest, RefusedValuesStartNoRun) {
    const std::string leak = "\nurl = \"" + service_.url() + "/leak\"";
    const auto paths = files(1);
    struct Case {
        const char* reason;
        std::string path;
        std::optional<std::string> token;
    };
    const Case cases[] = {
        {"line_feed_in_path", "/v1/news?lang=en\nurl = x", std::nullopt},
        {"carriage_return_in_path", "/v1/news\r", std::nullopt},
        {"nul_in_path", std::string("/v1/news\0x", 10), std::nullopt},
        {"token_adding_a_url", "/v1/account", "tok" + leak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_FALSE(request_within("GET", c.path, std::nullopt, c.token, 15, counting()));
    }
    secrets_.set("tok" + leak);
    EXPECT_EQ(upload({{"/v1/a", paths[0]}}, nullptr, counting()), "offline");
    EXPECT_EQ(download("/v1/a", folder_.file("out"), counting()).error, "offline");
    secrets_.set("tok");
    EXPECT_EQ(upload({{"/v1/a", paths[0] + "\n"}}, nullptr, counting()), "offline");
    EXPECT_EQ(runs(), 0u);
    EXPECT_TRUE(service_.log().empty());
}

TEST_F(ClientTest, AnAddressThatIsNeitherHttpsNorLoopbackIsOfflineWithoutARun) {
    const auto paths = files(1);
    for (const char* base :
         {"http://example.com", "file:///tmp", "", "http://127.0.0.1@example.com",
          "http://127.0.0.1.example.com", "ftp://127.0.0.1"}) {
        SCOPED_TRACE(base);
        env_.set("ORVANE_API", base);
        EXPECT_FALSE(request_within("GET", "/v1/news", std::nullopt, "t", 15, counting()));
        EXPECT_EQ(upload({{"/v1/a", paths[0]}}, nullptr, counting()), "offline");
        EXPECT_EQ(download("/v1/a", folder_.file("out"), counting()).error, "offline");
    }
    EXPECT_EQ(runs(), 0u);
}

TEST(EndpointTest, LoopbackHttpIsAllowedAndLimitedToHttp) {
    const std::pair<const char*, const char*> allowed[] = {
        {"https://api.example.com", "=https"}, {"http://127.0.0.1:8080", "=http"},
        {"http://127.9.8.7", "=http"},         {"http://localhost:1/x", "=http"},
        {"http://[::1]:99", "=http"},
    };
    for (const auto& [base, proto] : allowed) {
        SCOPED_TRACE(base);
        const auto endpoint = endpoint_for(base);
        ASSERT_TRUE(endpoint);
        EXPECT_EQ(endpoint->base, base);
        EXPECT_EQ(endpoint->proto, proto);
    }
    for (const char* base :
         {"http://128.0.0.1", "http://127.0.0.1.evil", "http://127.0.0", "http://localhost.evil",
          "http://[::2]", "HTTP://127.0.0.1", "http://127.0.0.256", "http://127.0.0.1:80x"})
        EXPECT_FALSE(endpoint_for(base)) << base;
}

TEST_F(ClientTest, TheProtocolLineKeepsCurlToTheBasesScheme) {
    // The same file: request, once limited to https and once to file.
    const std::string file = folder_.file("local");
    std::ofstream(file) << "{\"local\":1}";
    const Endpoint limited{"file://" + file, "=https"};
    const auto config = request_config(limited, "GET", "", 15, std::nullopt, std::nullopt);
    ASSERT_TRUE(config);
    const auto refused = run_tool("/usr/bin/curl", curl_arguments(), *config);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(parse_reply(refused->output));
    const auto open = run_tool(
        "/usr/bin/curl", curl_arguments(),
        *request_config({limited.base, "=file"}, "GET", "", 15, std::nullopt, std::nullopt));
    ASSERT_TRUE(open);
    EXPECT_NE(open->output.find("local"), std::string::npos) << "the control case reads the file";
}

TEST_F(ClientTest, ToolFaultsAreOfflineAndLeaveNoChild) {
    const std::string quits = folder_.file("quits");
    std::ofstream(quits) << "#!/bin/sh\nexit 0\n";
    fs::permissions(quits, fs::perms::owner_all);
    CallSetup early = setup_;
    early.curl = quits;
    const json big = std::string(30000, 'q');
    EXPECT_FALSE(request_within("POST", "/v1/mac/jobs", big, "t", 15, early));
    EXPECT_EQ(children(), std::vector<int>{service_.pid()}) << "only the fake service is left";

    service_.script("GET", "/v1/news", {},
                    {{"status", 200}, {"body", std::string(5000, ' ') + "1"}});
    CallSetup capped = setup_;
    capped.max_output = 1000;
    const auto too_long = request_within("GET", "/v1/news", std::nullopt, std::nullopt, 15, capped);
    ASSERT_TRUE(too_long) << "an answer past the cap is a server failure, not offline";
    EXPECT_EQ(too_long->status, answer_too_long);
    EXPECT_TRUE(too_long->body.is_null());
    EXPECT_EQ(children(), std::vector<int>{service_.pid()});
    const auto read = request_within("GET", "/v1/news", std::nullopt, std::nullopt, 15, setup_);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->body, 1);
}

TEST_F(ClientTest, TheUsersCurlrcChangesNothing) {
    std::ofstream(home() + "/.curlrc") << "write-out = \"X\"\n";
    service_.script("GET", "/v1/news", {}, {{"status", 200}, {"body", "[1]"}});
    const auto reply = request_within("GET", "/v1/news", std::nullopt, std::nullopt, 15, setup_);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, json::array({1}));
}

TEST_F(ClientTest, WithoutASessionBusTheSystemKeychainHasNoTokenAndStoresNothing) {
    env_.set("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_.file("no-bus")).c_str());
    env_.set("DISPLAY", nullptr);
    const auto store = system_secret_store();
    EXPECT_FALSE(store->get());
    EXPECT_FALSE(store->set("t"));
    EXPECT_FALSE(token());
}

}  // namespace
}  // namespace orvane_studio::account

// The update commands against the fake service, with keys, signatures and
// packages made at test time, a real install folder and a restart seam that
// records its call.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"
#include "studio/src/fake_service/fake_service_process.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/updater/commands.h"
#include "studio/src/updater/testing/updater_testing.h"

namespace orvane_studio::updater {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using orvane::plugin::testing::readText;
using orvane::plugin::testing::ScopedEnv;
using orvane::plugin::testing::writeText;

// Records the restart instead of replacing the test process.
class RecordingRestarter final : public Restarter {
public:
    // Reads the program at the moment of the call, so a test can tell that the new program was in
    // place before the restart was asked for.
    void restart(const fs::path& executable, const std::vector<std::string>& arguments) override {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back({executable, arguments, readText(executable)});
    }
    struct Call {
        fs::path executable;
        std::vector<std::string> arguments;
        std::string program;  // the executable's bytes when the call came
    };
    // Guards `calls`, because an install may run on another thread, as in
    // CheckDuringASlowInstallStoresItsUpdate.
    std::mutex lock;
    std::vector<Call> calls;
};

// Gives each test its own fake service, key pair, install folder and pending update. Tests publish
// a package, serve its manifest, and then go through check and install_now, which share `settings`
// and `pending` as the real commands do.
class Updates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.running());
        // Starts without the override address, which would otherwise take the place of
        // settings.endpoints.
        env.set(kUpdateUrlVariable, nullptr);
        // The downloads' temporary files go to a folder of this test.
        env.set("TMPDIR", scratch.path().c_str());
        install = fs::path(scratch.path()) / "apps" / "orvane-studio";
        // The installed program's text is what later tells an untouched install ("program 1.0.0")
        // from a replaced one.
        writeText(install / "orvane-studio", "program 1.0.0");
        writeText(install / "version", "1.0.0\n");
        settings.endpoints = {fake.url() + "/download/latest.json"};
        settings.public_key = ours.public_key;
        settings.version = "1.0.0";
        settings.executable = install / "orvane-studio";
        settings.arguments = {"orvane-studio", "--page", "x"};
        settings.restarter = restarter;
        // Shorter than the defaults of 30 s and 60 s, so a transfer that hangs fails the test
        // soon.
        settings.limits.connect = std::chrono::seconds(5);
        settings.limits.low_speed_time = std::chrono::seconds(10);
    }

    // A package holding `inside` as its version file, served at `path`; the
    // manifest offering it as `offered`, signed with `key` (ours by default).
    Json publish(const std::string& offered, const std::string& inside,
                 const std::string& path = "/download/orvane-studio.zip",
                 const testing::KeyPair* key = nullptr, bool chunked = false, int delay_ms = 0) {
        // The file name follows the offered version, and several tests build the same path again
        // to change, measure or serve the zip.
        const fs::path zip = fs::path(scratch.path()) / ("package-" + offered + ".zip");
        testing::write_zip(zip, {{"version", inside + "\n"},
                                 {"orvane-studio", "program " + inside, S_IFREG | 0755}});
        Json reply{{"body_file", zip.string()}, {"content_type", "application/zip"}};
        if (chunked) reply["chunked"] = true;
        if (delay_ms) reply["delay_ms"] = delay_ms;
        fake.script("GET", path, Json::array({reply}));
        // The key "linux-x86_64" is the default target and arch joined by a dash, as
        // Updater::check builds it. The signature is made over the finished zip, so the zip has to
        // be written first.
        return Json{{"version", offered},
                    {"notes", "What is new in " + offered},
                    {"pub_date", "2026-12-01T00:00:00Z"},
                    {"platforms",
                     {{"linux-x86_64",
                       {{"url", fake.url() + path},
                        {"signature", testing::sign(zip, key ? *key : ours)}}}}}};
    }

    void serve_manifest(const Json& manifest) {
        fake.script("GET", "/download/latest.json", Json::array({Json{{"body", manifest.dump()}}}));
    }

    // The answer of a check as text: its JSON, or "error: " and the text.
    std::string check() {
        try {
            return check_update(settings, pending).dump();
        } catch (const std::exception& error) {
            return std::string("error: ") + error.what();
        }
    }

    // The progress events of an install and its error text ("" when it restarted).
    std::string install_now(std::vector<OrderedJson>* events = nullptr) {
        // The events are handed over on both paths, so a test can also look at the progress of an
        // install that failed.
        std::vector<OrderedJson> sent;
        try {
            install_update(settings, pending,
                           [&](const OrderedJson& payload) { sent.push_back(payload); });
            if (events) *events = sent;
            return "";
        } catch (const std::exception& error) {
            if (events) *events = sent;
            return error.what();
        }
    }

    // The files left in the folder of the downloads' temporary files.
    std::vector<std::string> temporary_files() {
        std::vector<std::string> names;
        std::error_code missing;
        // With an error code the iterator does not throw: a folder that was never made gives an
        // empty list.
        for (const auto& entry : fs::directory_iterator(folders::user_temp_path(), missing))
            names.push_back(entry.path().filename());
        return names;
    }

    // The request targets in the order they came in, with their query strings.
    std::vector<std::string> requested() {
        std::vector<std::string> targets;
        for (const Json& entry : fake.log()) targets.push_back(entry["target"]);
        return targets;
    }

    fake_service::FakeService fake;
    ScopedEnv env;
    // Must be declared before `ours`, whose initializer makes its key files in this folder.
    orvane::testing::TempFolder scratch;
    testing::KeyPair ours = testing::make_key(scratch.path(), "ours");
    fs::path install;
    // Shared with `settings`, so the test can still read the recorded calls after the updater has
    // used the restarter.
    std::shared_ptr<RecordingRestarter> restarter = std::make_shared<RecordingRestarter>();
    Settings settings;
    Pending pending;
};

// "notaurl" fails in the URL parser, while the file address parses and fails on its scheme. The
// empty log shows that neither led to a request.
TEST_F(Updates, UpdateUrlVariableIsParsedAndHeldToSafeSchemes) {
    env.set(kUpdateUrlVariable, "notaurl");
    EXPECT_EQ(check(), "error: Bad scheme");
    env.set(kUpdateUrlVariable, "file:///etc/passwd");
    EXPECT_EQ(check(), "error: update endpoint: the address must begin with https://");
    EXPECT_EQ(fake.log(), Json::array());

    // With the test's settings this becomes /u/linux/x86_64/1.0.0?b=zip. The reply is scripted for
    // the path without the query, while the log shows the whole target.
    env.set(kUpdateUrlVariable,
            (fake.url() + "/u/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}").c_str());
    fake.script("GET", "/u/linux/x86_64/1.0.0", Json::array({Json{{"status", 204}}}));
    EXPECT_EQ(check(), "null");
    env.set(kUpdateUrlVariable, nullptr);
    fake.script("GET", "/download/latest.json", Json::array({Json{{"status", 204}}}));
    EXPECT_EQ(check(), "null");
    EXPECT_EQ(requested(),
              (std::vector<std::string>{"/u/linux/x86_64/1.0.0?b=zip", "/download/latest.json"}));
}

// A check that finds nothing must not clear the update an earlier check stored, since the user may
// still be about to install it.
TEST_F(Updates, FoundUpdateStaysInstallableAfterACheckThatFindsNothing) {
    serve_manifest(publish("9.9.9", "9.9.9"));
    EXPECT_EQ(check(), R"({"version":"9.9.9","current":"1.0.0","notes":"What is new in 9.9.9"})");
    fake.script("GET", "/download/latest.json", Json::array({Json{{"status", 204}}}));
    EXPECT_EQ(check(), "null");

    EXPECT_EQ(install_now(), "");
    EXPECT_EQ(readText(install / "orvane-studio"), "program 9.9.9");
    ASSERT_EQ(restarter->calls.size(), 1u);
    EXPECT_EQ(restarter->calls[0].executable, install / "orvane-studio");
    EXPECT_EQ(restarter->calls[0].arguments, settings.arguments);
    EXPECT_EQ(restarter->calls[0].program, "program 9.9.9");
    // The package download is the last request, as neither installing nor restarting asks the
    // service for anything.
    const Json download = fake.log().back();
    EXPECT_EQ(download["target"], "/download/orvane-studio.zip");
    EXPECT_EQ(download["accept"], "application/octet-stream");
    // The install took the pending update, so a second one has nothing left to install.
    EXPECT_EQ(install_now(), "no update");
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}

TEST_F(Updates, ChecksCompareVersionsAndRefuseBadManifests) {
    struct Case {
        const char* reason;
        const char* running;
        Json manifest;
        const char* answer;
    };
    // No case here installs anything, so the signature need not belong to a package: a check just
    // carries it along, and download_and_install is what parses it.
    const Json package{{"url", "https://orvane.audio/p.zip"}, {"signature", "c2ln"}};
    // Adds the address and signature at the top level, so these manifests describe one package
    // without a "platforms" object.
    const auto offer = [&](Json fields) {
        fields.update(package);
        return fields;
    };
    const Case cases[] = {
        {"equal version", "1.0.0", offer({{"version", "1.0.0"}}), "null"},
        {"older version", "1.0.0", offer({{"version", "0.9.9"}}), "null"},
        {"pre-release below its release", "1.0.0", offer({{"version", "1.0.0-beta.2"}}), "null"},
        {"release above its pre-release", "1.0.0-beta.2", offer({{"version", "1.0.0"}}),
         R"({"version":"1.0.0","current":"1.0.0-beta.2","notes":null})"},
        {"build metadata ignored", "1.0.0", offer({{"version", "1.0.0+build"}}), "null"},
        {"name for version", "1.0.0", offer({{"name", "1.2.0"}, {"notes", "n"}}),
         R"({"version":"1.2.0","current":"1.0.0","notes":"n"})"},
        {"no package for this system", "1.0.0",
         Json{{"version", "2.0.0"}, {"platforms", {{"darwin-aarch64", package}}}},
         "error: update check: the manifest has no package for linux-x86_64"},
        {"version not semantic", "1.0.0", offer({{"version", "two"}}),
         "error: update check: the manifest's version \"two\" is not a semantic version"},
        {"manifest over 1 MiB", "1.0.0",
         offer({{"version", "2.0.0"}, {"notes", std::string(2 << 20, 'n')}}),
         "error: update check: the answer is larger than 1 MiB"},
    };
    // The notes of the last case are 2 << 20 = 2097152 bytes, above the cap of 1 << 20 = 1048576,
    // so get_text ends the transfer before the manifest is parsed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each check takes the settings anew, so the running version can differ from case to case.
        settings.version = c.running;
        serve_manifest(c.manifest);
        EXPECT_EQ(check(), c.answer);
    }
}

TEST_F(Updates, CheckFailuresKeepThePendingUpdate) {
    serve_manifest(publish("9.9.9", "9.9.9"));
    check();
    // The replies are used in order: the first check below gets the 500, the second the redirect.
    fake.script("GET", "/download/latest.json",
                Json::array({Json{{"status", 500}},
                             Json{{"status", 302},
                                  {"headers", {{"Location", fake.url() + "/elsewhere"}}}}}));
    EXPECT_EQ(check(), "error: update check: the server answered status 500");
    // The fake service itself speaks plain http on a loopback host. That is accepted for an
    // endpoint but not for a redirect target, so the second request is refused inside curl.
    EXPECT_EQ(check(),
              "error: update check: Protocol \"http\" not supported or disabled in libcurl")
        << "a redirect to plain http";
    // The redirect was not followed, for "/elsewhere" does not appear in the log.
    EXPECT_EQ(requested().back(), "/download/latest.json");
    // Both failed checks left 9.9.9 pending, so it still installs.
    EXPECT_EQ(install_now(), "");
    EXPECT_EQ(readText(install / "orvane-studio"), "program 9.9.9");
}

TEST_F(Updates, ProgressCountsEveryByteInOrder) {
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked, no length" : "with Content-Length");
        // settings.version stays at 1.0.0 after the first round has installed 9.9.9, so the second
        // round is offered the same update again.
        serve_manifest(publish("9.9.9", "9.9.9", "/download/orvane-studio.zip", nullptr, chunked));
        ASSERT_NE(check().substr(0, 5), "error");
        std::vector<OrderedJson> events;
        ASSERT_EQ(install_now(&events), "");
        const auto size = fs::file_size(fs::path(scratch.path()) / "package-9.9.9.zip");
        // Without any event the loop below would check nothing.
        ASSERT_FALSE(events.empty());
        std::uint64_t last = 0;
        // "done" must rise with every event and end at the size of the zip, so no piece is lost,
        // repeated or reported empty. "total" is the announced length, which a chunked answer does
        // not have.
        for (const OrderedJson& event : events) {
            EXPECT_EQ(event.begin().key(), "done");
            EXPECT_GT(event["done"].get<std::uint64_t>(), last);
            last = event["done"];
            if (chunked)
                EXPECT_TRUE(event["total"].is_null());
            else
                EXPECT_EQ(event["total"], size);
        }
        EXPECT_EQ(last, size);
    }
}

TEST_F(Updates, InstallRefusesWhatOurKeyDidNotSignAndForgetsTheUpdate) {
    testing::KeyPair theirs = testing::make_key(scratch.path(), "theirs");
    struct Case {
        const char* reason;
        std::function<void(Json&)> tamper;
        const char* error;
    };
    // Returns a reference into the manifest, so an assignment through it changes what is served.
    const auto signature = [](Json& manifest) -> Json& {
        return manifest["platforms"]["linux-x86_64"]["signature"];
    };
    const auto edit_signature = [&](Json& manifest, std::size_t line,
                                    const std::function<std::string(std::string)>& edit) {
        std::string file = testing::from_base64(signature(manifest));
        std::size_t start = 0;
        for (std::size_t i = 0; i < line; ++i) start = file.find('\n', start) + 1;
        const std::size_t end = file.find('\n', start);
        file.replace(start, end - start, edit(file.substr(start, end - start)));
        signature(manifest) = testing::to_base64(file);
    };
    const Case cases[] = {
        {"signed with another key",
         [&](Json& manifest) {
             // Writes and signs the package once more, this time with the other key, and replaces
             // the manifest with one that carries that signature.
             manifest = publish("9.9.9", "9.9.9", "/download/orvane-studio.zip", &theirs);
         },
         "update signature: the package was signed with another key"},
        {"one package byte changed",
         [&](Json&) {
             // The manifest was signed before this point, so the served zip differs from the
             // signed one. Flipping one bit keeps the size, which leaves the signature as the
             // thing that has to notice.
             const fs::path zip = fs::path(scratch.path()) / "package-9.9.9.zip";
             std::string bytes = readText(zip);
             bytes[bytes.size() / 2] ^= 1;
             writeText(zip, bytes);
         },
         "update signature: the package does not match its signature"},
        {"trusted comment changed",
         [&](Json& manifest) {
             // The package's own signature still fits here. Minisign signs the trusted comment
             // separately, together with that signature, and it is this second signature that
             // fails.
             edit_signature(manifest, 2, [](std::string line) { return line + "!"; });
         },
         "update signature: the trusted comment does not match the signature"},
        {"key id of another key",
         [&](Json& manifest) {
             const std::string their_file = testing::from_base64(theirs.public_key);
             // Takes the text between the first and the last newline, which is the base64 line of
             // the public key below its comment line.
             const std::string their_line = their_file.substr(
                 their_file.find('\n') + 1, their_file.rfind('\n') - their_file.find('\n') - 1);
             // A minisign key starts with 2 bytes for the algorithm, followed by the 8 bytes of
             // the key id.
             const std::string their_id = testing::from_base64(their_line).substr(2, 8);
             edit_signature(manifest, 1, [&](std::string line) {
                 std::string bytes = testing::from_base64(line);
                 // A signature has the same first 10 bytes, so only the id is exchanged. The
                 // signature bytes stay ours, yet the id alone is enough for a refusal.
                 bytes.replace(2, 8, their_id);
                 return testing::to_base64(bytes);
             });
         },
         "update signature: the package was signed with another key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Publishing anew in every round undoes what the previous case did to the zip.
        Json manifest = publish("9.9.9", "9.9.9");
        c.tamper(manifest);
        serve_manifest(manifest);
        // The check succeeds in spite of the tampering, because signatures are verified at install
        // time.
        ASSERT_NE(check().substr(0, 5), "error");
        EXPECT_EQ(install_now(), c.error);
        EXPECT_EQ(readText(install / "orvane-studio"), "program 1.0.0");
        EXPECT_TRUE(restarter->calls.empty());
        EXPECT_EQ(temporary_files(), std::vector<std::string>{});
        // A refused update is used up as well: installing again needs a new check.
        EXPECT_EQ(install_now(), "no update");
    }
}

// The empty log shows that without a pending update not even a download is tried.
TEST_F(Updates, InstallBeforeAnyCheckHasNothingToDo) {
    std::vector<OrderedJson> events;
    EXPECT_EQ(install_now(&events), "no update");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(fake.log(), Json::array());
}

TEST_F(Updates, PackageVersionMustBeTheOfferedVersion) {
    // An older signed package offered under a new version number.
    serve_manifest(publish("9.9.9", "1.0.0"));
    // The zip is properly signed with our key, so the signature passes. The refusal comes from
    // comparing the version file inside the package with the version on offer.
    ASSERT_NE(check().substr(0, 5), "error");
    EXPECT_EQ(install_now(), "update install: the package holds version \"1.0.0\", not 9.9.9");
    EXPECT_EQ(readText(install / "orvane-studio"), "program 1.0.0");
    EXPECT_TRUE(restarter->calls.empty());
}

TEST_F(Updates, StalledDownloadEnds) {
    settings.limits.low_speed_time = std::chrono::seconds(1);
    // The answer waits 3 s, longer than the 1 s the low-speed limit allows here, so the download
    // ends before the first byte.
    serve_manifest(publish("9.9.9", "9.9.9", "/download/orvane-studio.zip", nullptr, false, 3000));
    ASSERT_NE(check().substr(0, 5), "error");
    const std::string error = install_now();
    // get_file gives no time-out text of its own, so curl's words come through. The first 40
    // characters are compared: 17 for the step and 23 of curl's text.
    EXPECT_EQ(error.substr(0, 40), "update download: Operation too slow. Les");
    EXPECT_EQ(readText(install / "orvane-studio"), "program 1.0.0");
}

// Answers that trickle in fast enough for the low-speed limit never end by
// themselves: the manifest has a total time, the package a minimum average.
TEST_F(Updates, AManifestThatTricklesEndsWithinItsTotalTime) {
    settings.limits.text_total = std::chrono::seconds(1);
    const std::string manifest = publish("9.9.9", "9.9.9").dump();
    // Two bytes every 100 ms are about 20 bytes per second, well above the low-speed limit of 1.
    // In the 1 s allowed, some 20 bytes of a much longer manifest arrive, so the total time is
    // what ends it.
    fake.script(
        "GET", "/download/latest.json",
        Json::array({Json{
            {"body", manifest}, {"chunked", true}, {"chunk_bytes", 2}, {"chunk_delay_ms", 100}}}));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(check(), "error: update check: the update server did not answer within 1 s");
    // Leaves room for a slow machine, yet lies far below the time the whole manifest would take.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // An unfinished manifest must not leave an update pending.
    EXPECT_FALSE(pending.take());
}

TEST_F(Updates, APackageBelowTheMinimumAverageSpeedEnds) {
    // The slow reply sends 16 bytes every 200 ms, about 80 per second, so after 1 s it is far
    // behind the 1000 bytes required.
    settings.limits.min_average_bytes = 1000;
    settings.limits.average_after = std::chrono::seconds(1);
    Json manifest = publish("9.9.9", "9.9.9");
    // The address is not part of what is signed, so the same zip and signature can be served from
    // a second, slow path.
    manifest["platforms"]["linux-x86_64"]["url"] = fake.url() + "/download/slow.zip";
    serve_manifest(manifest);
    const fs::path zip = fs::path(scratch.path()) / "package-9.9.9.zip";
    fake.script("GET", "/download/slow.zip",
                Json::array({Json{{"body_file", zip.string()},
                                  {"chunked", true},
                                  {"chunk_bytes", 16},
                                  {"chunk_delay_ms", 200}}}));
    ASSERT_NE(check().substr(0, 5), "error");
    // 1000 is less than 1024, so the text gives bytes and not KiB.
    EXPECT_EQ(install_now(),
              "update download: the download is too slow (less than 1000 bytes/s on average)");
    EXPECT_EQ(readText(install / "orvane-studio"), "program 1.0.0");
    EXPECT_TRUE(restarter->calls.empty());
    EXPECT_TRUE(temporary_files().empty());
}

TEST_F(Updates, CheckDuringASlowInstallStoresItsUpdate) {
    // The 1.5 s delay keeps the install waiting long enough for the second check, and stays below
    // the fixture's low-speed time of 10 s.
    serve_manifest(publish("9.9.9", "9.9.9", "/download/orvane-studio.zip", nullptr, false, 1500));
    ASSERT_NE(check().substr(0, 5), "error");
    auto installing = std::async(std::launch::async, [&] { return install_now(); });
    // The install has taken 9.9.9 and waits for its download.
    while (fake.log().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Uses another path and another zip file, so the download under way still gets the 9.9.9
    // package.
    serve_manifest(publish("9.9.10", "9.9.10", "/download/next.zip"));
    EXPECT_EQ(check(), R"({"version":"9.9.10","current":"1.0.0","notes":"What is new in 9.9.10"})");
    // Waits for the install thread, so what follows reads the folder and `pending` after it has
    // ended.
    EXPECT_EQ(installing.get(), "");
    EXPECT_EQ(readText(install / "orvane-studio"), "program 9.9.9");
    // Finishing the install of 9.9.9 must not drop the newer update that was stored meanwhile.
    const std::optional<Update> kept = pending.take();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->version, "9.9.10");
}

}  // namespace
}  // namespace orvane_studio::updater

// The export's exchange with the build service against the fake: the files
// it sends, uploads, the job, polling with a fake clock, and the codes of
// refused requests.
#include "studio/src/publish/export_mac.h"

#include <gtest/gtest.h>

#include "studio/src/publish/project_files.h"
#include "studio/src/publish/testing/build_fixture.h"
#include "studio/src/publish/upload.h"

namespace orvane_studio::publish {
namespace {

using namespace testing;

class ExportMacTest : public BuildFixture {
protected:
    // Records land in `progress_`, which grows over several runs in one test unless it is cleared.
    library::Result<fs::path> run() {
        return export_mac(project(), shells(), root() / "out.zip", false, record_, setup_);
    }

    // The text of the n-th job request.
    std::string job_text(std::size_t n = 0) const {
        // `n` is decremented only when method and target both match, so other requests don't
        // count. With n = 1 the first job request lowers it to 0 and the second is returned. Too
        // few requests give an empty text, on which `json::parse` in `job_body` throws.
        for (const json& entry : service_->log())
            if (entry.value("method", "") == "POST" &&
                entry.value("target", "") == "/v1/mac/jobs" && n-- == 0)
                return entry.value("body", "");
        return {};
    }
    json job_body(std::size_t n = 0) const { return json::parse(job_text(n)); }

    std::vector<std::string> stages() const {
        std::vector<std::string> names;
        for (const ExportProgress& record : progress_)
            names.push_back(record.stage + ":" + std::to_string(record.position));
        return names;
    }
};

// Ends a run at its first answered poll. Getting "stopped" back thus shows that the export passed
// the uploads and the job request.
const json failed_build = json::array({{{"state", "failed"}, {"error", "stopped"}}});

TEST_F(ExportMacTest, SendsTheProjectFilesSortedWithDuplicatesAndUploadsEachContentOnce) {
    const std::string same = seeded_bytes(3000, 1);
    write_file(project() / "b.wav", same);
    write_file(project() / "a" / "c.wav", same);
    // The hidden file, the `.tmp` file, the top-level `packs` folder and the symlink must stay out
    // of the job, while a `packs` folder deeper down is kept.
    write_file(project() / ".hidden", "x");
    write_file(project() / "a.tmp", "x");
    write_file(project() / "packs" / "x", "x");
    write_file(project() / "sub" / "packs" / "y", "yy");
    fs::create_symlink(project() / "b.wav", project() / "link.wav");
    serve(failed_build);

    EXPECT_EQ(run().error(), "stopped");
    std::vector<std::string> paths;
    const json body = job_body();
    for (const json& file : body["files"]) paths.push_back(file["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"a/c.wav", "b.wav", "project.json", "sub/packs/y"}));
    EXPECT_EQ(body["files"][0]["sha256"], body["files"][1]["sha256"]);
    EXPECT_EQ(body["files"][0]["size"], 3000);
    EXPECT_EQ(body["instrument"], false);
    // Keys in sorted order, as the service signs nothing but reads them so.
    const std::string text = job_text();
    EXPECT_LT(text.find("\"files\""), text.find("\"instrument\""));
    EXPECT_LT(text.find("\"instrument\""), text.find("\"shells\""));
    EXPECT_LT(text.find("\"au\""), text.find("\"clap\""));
    EXPECT_LT(text.find("\"clap\""), text.find("\"vst3\""));
    EXPECT_EQ(count_requests("PUT /v1/mac/blobs/" + sha256_of(same)), 1u);
    // Four files are listed but they hold three distinct contents: the shared 3000 bytes, "yy" and
    // project.json.
    EXPECT_EQ(count_requests("PUT "), 3u);
    // No request for shells means the hashes came from the local shells folder.
    EXPECT_EQ(count_requests("GET /v1/mac/shells"), 0u);

    ASSERT_FALSE(progress_.empty());
    // The shared content counts once, so the total has 3000 bytes for two listed files.
    const std::uint64_t total = 3000 + 2 + bytes_of(project() / "project.json").size();
    EXPECT_EQ(progress_.front().stage, "uploading");
    EXPECT_EQ(progress_.front().done, 0u);
    EXPECT_EQ(progress_.front().total, total);
    // A failed job reports no stage, so the last record still belongs to the upload.
    EXPECT_EQ(progress_.back().done, total);

    // A second export finds everything on the service: total 0, nothing sent.
    progress_.clear();
    EXPECT_EQ(run().error(), "stopped");
    EXPECT_EQ(count_requests("PUT "), 3u);
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.front().stage, "uploading");
    EXPECT_EQ(progress_.front().total, 0u);
}

TEST_F(ExportMacTest, FailsBeforeSendingAnything) {
    serve(failed_build);
    {
        account::MemorySecretStore none;
        // Changes a copy, so the run further down still uses the fixture's own secrets.
        publish::Setup signed_out = setup_;
        signed_out.call.secrets = &none;
        EXPECT_EQ(
            export_mac(project(), shells(), root() / "out.zip", false, record_, signed_out).error(),
            "signed_out");
    }
    write_file(project() / "a\nb", "x");
    const auto result = run();
    // `rfind` with position 0 matches at the start alone, which makes this a prefix check.
    EXPECT_EQ(result.error().rfind("a\nb: ", 0), 0u) << result.error();
    EXPECT_NE(result.error().find("control character"), std::string::npos);
    // Covers both failures above, as neither run may leave a request or a progress record.
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(progress_.empty());
}

// Calls the walk and the upload separately, because a single `export_mac` call leaves the test no
// moment to remove a file between them.
TEST_F(ExportMacTest, AFileGoneSinceHashingIsNamedAndNothingIsSent) {
    write_file(project() / "gone.wav", "abc");
    std::vector<LocalFile> files;
    ASSERT_FALSE(project_files::walk(project(), project(), files));
    fs::remove(project() / "gone.wav");
    std::vector<std::string> missing;
    // Every hash is asked for, including that of project.json, which still exists. Zero PUTs below
    // therefore shows that the vanished file stops the upload before the intact one is sent.
    for (const LocalFile& file : files) missing.push_back(file.sha256);
    const Failure failure = upload_missing(files, missing, record_, setup_.call);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              (project() / "gone.wav").string() + ": No such file or directory (os error 2)");
    EXPECT_EQ(count_requests("PUT "), 0u);
}

TEST_F(ExportMacTest, AJobRefusedForMissingBlobsUploadsThemAndAsksOnceMore) {
    const std::string hash = sha256_of(bytes_of(project() / "project.json"));
    // The 7 is no text and must be skipped, leaving one hash to upload again.
    const json refused{{"status", 409},
                       {"body", json{{"error", "missing"}, {"hashes", {hash, 7}}}.dump()}};
    service_->script("POST", "/v1/mac/jobs", json::array({refused}));
    serve(failed_build);
    EXPECT_EQ(run().error(), "stopped");
    EXPECT_EQ(count_requests("PUT /v1/mac/blobs/" + hash),
              2u);  // the upload, then the one asked for
    EXPECT_EQ(count_requests("POST /v1/mac/jobs"), 2u);
    EXPECT_EQ(job_body(0), job_body(1));

    // Both attempts of this run are refused, so the second "missing" comes back as the error, and
    // the two posts bring the count from 2 to 4.
    service_->script("POST", "/v1/mac/jobs", json::array({refused, refused}));
    EXPECT_EQ(run().error(), "missing");
    EXPECT_EQ(count_requests("POST /v1/mac/jobs"), 4u);
}

// Only the "files" code gives way to its message; other codes ignore theirs, and an answer without
// a usable code becomes "server".
TEST(ErrorOf, NamesTheServiceCode) {
    const struct {
        const char* reason;
        json answer;
        std::string code;
    } cases[] = {
        {"the files message", {{"error", "files"}, {"message", "M"}}, "M"},
        {"files without a message", {{"error", "files"}}, "files"},
        {"another code", {{"error", "quota"}, {"message", "M"}}, "quota"},
        {"no error", {{"message", "M"}}, "server"},
        {"an error that is no text", {{"error", 3}}, "server"},
        {"no object", nullptr, "server"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.answer), c.code) << c.reason;
}

TEST_F(ExportMacTest, PollsEveryTwoSecondsThroughDropsUntilTheLimit) {
    const json drop{{"drop", true}};
    const struct {
        const char* reason;
        int drops;
        // Extra seconds the fake clock gains per round, on top of the 2 s pause. With 1198 the
        // rounds fall at 1200, 2400, 3600 and 4800 s: the first three poll and the fourth times
        // out.
        double step;
        json polls;
        std::string error;
        std::size_t polled;
    } cases[] = {
        // "done" with an empty result reaches assembly, which refuses it.
        {"30 drops then an answer", 30, 0, json::array({{{"state", "done"}, {"result", {}}}}),
         "server", 31},
        {"31 drops", 31, 0, json::array({{{"state", "done"}}}), "offline", 31},
        {"3600 s still polls, past it ends", 0, 1198, json::array({{{"state", "building"}}}),
         "timeout", 3},
        {"failed without an error", 0, 0, json::array({{{"state", "failed"}}}), "build_failed", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The request log spans all cases, so polls are counted as a difference.
        const std::size_t before = count_requests("GET /v1/mac/jobs/");
        // The drops must be scripted before the run, so the id is predicted: this loop's jobs are
        // numbered by their job requests, starting at 1.
        const std::string job =
            "/v1/mac/jobs/job-" + std::to_string(count_requests("POST /v1/mac/jobs") + 1);
        if (c.drops) service_->script("GET", job, json(std::vector<json>(c.drops, drop)));
        serve(c.polls);
        clock_ = FakeClock{0, c.step};
        EXPECT_EQ(run().error(), c.error);
        EXPECT_EQ(count_requests("GET /v1/mac/jobs/") - before, c.polled);
        // A timeout sleeps one round more than it polls, hence the added 1. For that case the sum
        // is 1200 * (3 + 1) = 4800; 31 drops end at 62 s.
        EXPECT_DOUBLE_EQ(clock_.now,
                         (2 + c.step) * static_cast<double>(c.polled + (c.error == "timeout")));
    }
}

TEST_F(ExportMacTest, ReportsTheQueueAndTheServiceSteps) {
    // The first three answers have a negative, a fractional and an absent position, and all report
    // 0. An answer without a state is still reported by its step.
    serve(json::array({{{"state", "queued"}, {"position", -1}},
                       {{"state", "queued"}, {"position", 1.5}},
                       {{"state", "queued"}},
                       {{"state", "queued"}, {"position", 3}},
                       {{"state", "building"}, {"step", "signing"}},
                       {{"state", "building"}},
                       {{"step", "notarizing"}},
                       {{"state", "failed"}, {"error", "quota"}}}));
    EXPECT_EQ(run().error(), "quota");
    // Two upload records precede seven from the polls; the eighth answer ends the export without a
    // record.
    EXPECT_EQ(stages(), (std::vector<std::string>{"uploading:0", "uploading:0", "queued:0",
                                                  "queued:0", "queued:0", "queued:3", "signing:0",
                                                  "building:0", "notarizing:0"}));
}

TEST_F(ExportMacTest, RefusedRequestsAndBadAnswersEndTheExport) {
    const struct {
        const char* reason;
        const char* method;
        const char* path;
        json reply;
        std::string error;
    } cases[] = {
        {"missing blobs refused with a message",
         "POST",
         "/v1/mac/blobs/missing",
         {{"status", 422}, {"body", R"({"error":"files","message":"too many files"})"}},
         "too many files"},
        {"a job refused",
         "POST",
         "/v1/mac/jobs",
         {{"status", 403}, {"body", R"({"error":"forbidden"})"}},
         "forbidden"},
        {"a job id that would change the address",
         "POST",
         "/v1/mac/jobs",
         {{"status", 200}, {"body", R"({"id":"a/b"})"}},
         "server"},
        {"a job id that is no text",
         "POST",
         "/v1/mac/jobs",
         {{"status", 200}, {"body", R"({"id":7})"}},
         "server"},
        {"a poll refused",
         "GET",
         "/v1/mac/jobs/job-1",
         {{"status", 404}, {"body", R"({"other":1})"}},
         "server"},
    };
    // Answers whatever a case does not script, so "stopped" in place of the expected error would
    // mean that the refusal was passed over.
    serve(failed_build);
    // Order matters for the last case: the job requests before it get scripted replies, so its own
    // run is the one that receives job-1.
    for (const auto& c : cases) {
        service_->script(c.method, c.path, json::array({c.reply}));
        EXPECT_EQ(run().error(), c.error) << c.reason;
    }
}

}  // namespace
}  // namespace orvane_studio::publish

/*
 * Carries a project through a remote build in one blocking call. Reading the token, the product
 * and the project files comes first, so a local failure there ends the export before the shell,
 * blob and job requests. The file hashes then drive the upload, the listing in the job body and
 * finally assembly, while the shell hashes are sent with the job and their local paths are kept
 * for assembly. Once a job exists, the poll loop turns the service's answers into progress records
 * until the job is done, has failed or runs out of time.
 */
#include "studio/src/publish/export_mac.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "studio/src/engine/engine.h"
#include "studio/src/export/product.h"
#include "studio/src/export/shells.h"
#include "studio/src/publish/assemble/assemble.h"
#include "studio/src/publish/assemble/names.h"
#include "studio/src/publish/file_hash.h"
#include "studio/src/publish/project_files.h"
#include "studio/src/publish/upload.h"

namespace orvane_studio::publish {

namespace fs = std::filesystem;
using nlohmann::json;
using Path = library::Result<fs::path>;

// Readings are monotonic with an arbitrary zero, so just the difference between two of them means
// anything. Setting the system time during a build therefore cannot stretch or cut the poll limit.
Clock steady_clock() {
    return {[] {
                return std::chrono::duration<double>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            },
            [](double seconds) {
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            }};
}

namespace {

constexpr double poll_pause = 2;
constexpr double poll_limit = 3600;
// Counts polls in a row without an answer: 30 are tolerated and the 31st ends the export.
constexpr int poll_failures_allowed = 30;

// `hashes` goes into the job body by format name; `table` maps a hash back to the local shell and
// stays empty when the hashes came from the service.
struct Shells {
    json hashes;
    ShellTable table;
};

// Works all or nothing: local shells are hashed if every format has one, otherwise the whole set
// is asked from the service. Local and remote hashes are never mixed in one job.
library::Result<Shells> shell_hashes(const fs::path& shells, const std::string& abi,
                                     const std::string& token, const Setup& setup) {
    using Out = library::Result<Shells>;
    Shells found;
    bool all_here = true;
    for (const export_::Format format : export_::kFormats)
        all_here = all_here && export_::shell_exe(shells, format).ok();
    if (all_here) {
        found.hashes = json::object();
        for (const export_::Format format : export_::kFormats) {
            const export_::ShellPath exe = export_::shell_exe(shells, format);
            // Looked up a second time, so a shell removed since the first pass ends in an error
            // instead of an empty path being hashed.
            if (!exe.ok()) return Out::failed(exe.error);
            auto digest = sha256_file(exe.path);
            if (!digest.ok()) return Out::failed(digest.error());
            found.hashes[std::string(format.name())] = digest.value();
            found.table[digest.value()] = exe.path;
        }
        return found;
    }
    const auto reply = account::request_within("GET", "/v1/mac/shells?abi=" + abi, std::nullopt,
                                               token, 30, setup.call);
    if (!reply) return Out::failed("offline");
    if (reply->status != 200) return Out::failed(error_of(reply->body));
    found.hashes = json::object();
    for (const char* key : {"au", "vst3", "clap"}) {
        const json& body = reply->body;
        // All three formats must be present as 64-character texts, the length of a SHA-256 in hex;
        // one bad entry rejects the whole answer.
        if (!body.is_object() || !body.contains(key) || !body[key].is_string() ||
            body[key].get<std::string>().size() != 64)
            return Out::failed("server");
        found.hashes[key] = body[key];
    }
    return found;
}

// Tolerates a malformed answer: an absent or non-array list yields nothing, and entries that are
// not text are dropped, so `[hash, 7]` gives just `hash`.
std::vector<std::string> texts_of(const json& answer, const char* key) {
    std::vector<std::string> texts;
    if (!answer.is_object()) return texts;
    const auto list = answer.find(key);
    if (list == answer.end() || !list->is_array()) return texts;
    for (const json& entry : *list)
        if (entry.is_string()) texts.push_back(entry.get<std::string>());
    return texts;
}

// The job's id from a 200 answer; the id becomes part of a request address.
library::Result<std::string> job_id(const json& answer) {
    if (answer.is_object()) {
        const auto id = answer.find("id");
        // An id such as `a/b` would alter the path being polled, so it is refused here.
        if (id != answer.end() && id->is_string() && is_job_id(id->get<std::string>()))
            return id->get<std::string>();
    }
    return library::Result<std::string>::failed("server");
}

// Posts the job, and on a 409 "missing" uploads what the answer lists and posts the same body once
// more. A second refusal is returned as it is, so the exchange cannot loop.
library::Result<std::string> create_job(const json& body, const std::vector<LocalFile>& files,
                                        const std::string& token, const ProgressCallback& progress,
                                        const Setup& setup) {
    using Out = library::Result<std::string>;
    auto reply = account::request_within("POST", "/v1/mac/jobs", body, token, 300, setup.call,
                                         account::job_answer_cap);
    if (!reply) return Out::failed("offline");
    if (reply->status == 200) return job_id(reply->body);
    if (reply->status != 409 || error_of(reply->body) != "missing")
        return Out::failed(error_of(reply->body));
    if (Failure failure =
            upload_missing(files, texts_of(reply->body, "hashes"), progress, setup.call))
        return Out::failed(*failure);
    reply = account::request_within("POST", "/v1/mac/jobs", body, token, 300, setup.call,
                                    account::job_answer_cap);
    if (!reply) return Out::failed("offline");
    if (reply->status == 200) return job_id(reply->body);
    return Out::failed(error_of(reply->body));
}

}  // namespace

Path export_mac(const fs::path& project_dir, const fs::path& shells, const fs::path& dest,
                bool instrument, const ProgressCallback& progress, const Setup& setup) {
    const auto report = [&](const ExportProgress& record) {
        if (progress) progress(record);
    };
    const std::optional<std::string> token = account::token(setup.call);
    if (!token) return Path::failed("signed_out");

    const export_::ProductRead product = export_::Product::read(project_dir);
    if (!product.ok()) return Path::failed(product.error);
    const std::string stem = product.product.file_stem();

    std::vector<LocalFile> files;
    if (Failure failure = project_files::walk(project_dir, project_dir, files))
        return Path::failed(*failure);
    // Sorting makes the job body independent of the order in which the walk met the files.
    std::stable_sort(files.begin(), files.end(),
                     [](const LocalFile& a, const LocalFile& b) { return a.path < b.path; });

    const std::string abi = setup.abi.empty() ? engine::pack_abi() : setup.abi;
    auto found = shell_hashes(shells, abi, *token, setup);
    if (!found.ok()) return Path::failed(found.error());

    // Hashes repeat when two files share their content; the listing below needs both paths anyway.
    json hashes = json::array();
    for (const LocalFile& file : files) hashes.push_back(file.sha256);
    const auto lacking =
        account::request_within("POST", "/v1/mac/blobs/missing", json{{"hashes", hashes}}, *token,
                                60, setup.call, account::job_answer_cap);
    if (!lacking) return Path::failed("offline");
    if (lacking->status != 200) return Path::failed(error_of(lacking->body));
    if (Failure failure =
            upload_missing(files, texts_of(lacking->body, "missing"), progress, setup.call))
        return Path::failed(*failure);

    json listed = json::array();
    for (const LocalFile& file : files)
        listed.push_back({{"path", file.path}, {"sha256", file.sha256}, {"size", file.size}});
    const json body{
        {"files", listed}, {"instrument", instrument}, {"shells", found.value().hashes}};
    const auto id = create_job(body, files, *token, progress, setup);
    if (!id.ok()) return Path::failed(id.error());

    // Time starts after the job is created, so uploads don't use up the limit.
    const double started = setup.clock.now();
    int failures = 0;
    for (;;) {
        setup.clock.sleep(poll_pause);
        // Checked after the sleep and before the request, with a strict comparison. If requests
        // took no time, the poll at 3600 s would still go out and the round at 3602 s would end
        // the export.
        if (setup.clock.now() - started > poll_limit) return Path::failed("timeout");
        auto reply = account::request_within("GET", "/v1/mac/jobs/" + id.value(), std::nullopt,
                                             *token, 60, setup.call, account::job_answer_cap);
        if (!reply) {
            if (++failures > poll_failures_allowed) return Path::failed("offline");
            continue;
        }
        // Unlike a dropped request, an answer with another status is final and is not retried.
        if (reply->status != 200) return Path::failed(error_of(reply->body));
        failures = 0;
        json& answer = reply->body;
        // Points into this round's answer, or is null when the key is absent or the answer is no
        // object.
        const auto field = [&](const char* key) -> json* {
            if (!answer.is_object()) return nullptr;
            const auto found_field = answer.find(key);
            return found_field == answer.end() ? nullptr : &*found_field;
        };
        const json* state = field("state");
        // A state that is absent or not text becomes empty and falls through to the step report,
        // so polling goes on.
        const std::string state_text = state && state->is_string() ? state->get<std::string>() : "";
        if (state_text == "done") {
            json* result = field("result");
            // Moved out to avoid copying the result; a missing one is handed on as null for
            // assembly to judge.
            const json taken = result ? std::move(*result) : json(nullptr);
            report(stage("assembling"));
            return assemble(stem, files, found.value().table, taken, dest, setup);
        }
        if (state_text == "failed") {
            const json* error = field("error");
            return Path::failed(error && error->is_string() ? error->get<std::string>()
                                                            : "build_failed");
        }
        if (state_text == "queued") {
            const json* position = field("position");
            ExportProgress queued = stage("queued");
            // The JSON parser stores non-negative integers as unsigned, while values built from
            // signed numbers stay signed, so both kinds are accepted. Negative or fractional
            // positions leave the default.
            if (position && position->is_number_unsigned())
                queued.position = position->get<std::uint64_t>();
            else if (position && position->is_number_integer() && position->get<std::int64_t>() > 0)
                queued.position = static_cast<std::uint64_t>(position->get<std::int64_t>());
            report(queued);
            continue;
        }
        // Reached by any state not handled above, not just "building".
        const json* step = field("step");
        report(stage(step && step->is_string() ? step->get<std::string>() : "building"));
    }
}

export_::MacExport mac_export_service(Setup setup) {
    // The callable owns its `Setup`, so it can outlive this call, but the secret store behind
    // `call.secrets` is held by pointer and must live as long.
    return [setup = std::move(setup)](const fs::path& project_dir, const fs::path& shells,
                                      const fs::path& dest, bool instrument,
                                      const ProgressCallback& progress) {
        return export_mac(project_dir, shells, dest, instrument, progress, setup);
    };
}

}  // namespace orvane_studio::publish

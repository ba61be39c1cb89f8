/*
 * Answers the Mac build requests of a signed-in client from memory and from the configured shell
 * files. A client asks which blobs are missing, uploads those, starts a job, which is refused
 * while a hash it names is not stored, and polls the job by id. Blobs and jobs build up through
 * requests, and one mutex guards them along with the configured state. A false result from answer
 * leaves the request to the caller; true means the reply is set.
 */
#include "studio/src/fake_service/build_service.h"

#include "plugin/testing/file_text.h"
#include "studio/src/account/sha256.h"

namespace orvane_studio::fake_service {
namespace {

using nlohmann::json;

void reply(httplib::Response& response, int status, const json& body = nullptr) {
    response.status = status;
    if (!body.is_null()) response.set_content(body.dump(), "application/json");
}

}  // namespace

void BuildService::configure(const json& config) {
    const std::lock_guard<std::mutex> guard(mutex_);
    // A key left out resets its part to empty. Poll counts of existing jobs carry on, so a job
    // already polled twice gets the third of the new answers next.
    shells_ = config.value("shells", json::object());
    polls_ = config.value("polls", json::array());
}

bool BuildService::answer(const httplib::Request& request, httplib::Response& response,
                          bool signed_in) {
    const std::string& method = request.method;
    const std::string& path = request.path;
    const std::string prefix = "/v1/mac/";
    if (path.rfind(prefix, 0) != 0) return false;
    if (!signed_in) return reply(response, 401, {{"error", "signed_out"}}), true;
    const std::string rest = path.substr(prefix.size());
    const std::lock_guard<std::mutex> guard(mutex_);
    if (method == "GET" && rest == "shells") {
        if (request.get_param_value("abi").empty()) return reply(response, 400), true;
        json hashes = json::object();
        for (const auto& [format, file] : shells_.items())
            hashes[format] = account::sha256_file(file.get<std::string>()).value_or("");
        reply(response, 200, hashes);
    } else if (method == "GET" && rest.rfind("shells/", 0) == 0) {
        for (const auto& [format, file] : shells_.items()) {
            // The file is read and hashed on each request, so a shell changed since the listing is
            // found only under its new hash.
            const std::string bytes = orvane::plugin::testing::readText(file.get<std::string>());
            if (account::sha256_hex(bytes) != rest.substr(7)) continue;
            response.status = 200;
            response.set_content(bytes, "application/octet-stream");
            return true;
        }
        reply(response, 404, {{"error", "missing"}});
    } else if (method == "POST" && rest == "blobs/missing") {
        const json body = json::parse(request.body, nullptr, false);
        json missing = json::array();
        // Keeps a hash asked for twice from being listed twice: with b stored, [a, b, a] gives
        // [a].
        std::set<std::string> named;
        for (const json& hash : body.value("hashes", json::array()))
            if (hash.is_string() && !blobs_.count(hash) && named.insert(hash).second)
                missing.push_back(hash);
        reply(response, 200, {{"missing", missing}});
    } else if (method == "PUT" && rest.rfind("blobs/", 0) == 0) {
        const std::string hash = rest.substr(6);
        if (account::sha256_hex(request.body) != hash)
            return reply(response, 400, {{"error", "hash"}}), true;
        blobs_.insert(hash);
        reply(response, 200);
    } else if (method == "POST" && rest == "jobs") {
        const json body = json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("files") || !body["files"].is_array())
            return reply(response, 400, {{"error", "files"}, {"message", "no files"}}), true;
        json unknown = json::array();
        for (const json& file : body["files"]) {
            const std::string hash = file.value("sha256", "");
            if (!blobs_.count(hash)) unknown.push_back(hash);
        }
        // Refused before a job is made, so the client can upload the listed blobs and post the
        // same job again.
        if (!unknown.empty())
            return reply(response, 409, {{"error", "missing"}, {"hashes", unknown}}), true;
        // Jobs are not erased, so the size gives a fresh id each time: job-1, then job-2.
        const std::string id = "job-" + std::to_string(jobs_.size() + 1);
        jobs_[id] = 0;
        reply(response, 200, {{"id", id}});
    } else if (method == "GET" && rest.rfind("jobs/", 0) == 0) {
        const auto job = jobs_.find(rest.substr(5));
        if (job == jobs_.end()) return reply(response, 404, {{"error", "missing"}}), true;
        // Takes the count before raising it: with three answers, successive polls use indexes 0,
        // 1, 2, then 2 again.
        const std::size_t poll = job->second++;
        // Must come before the indexing below, where size() - 1 would wrap round on an empty list.
        if (polls_.empty()) return reply(response, 200, {{"state", "queued"}}), true;
        reply(response, 200, polls_[std::min(poll, polls_.size() - 1)]);
    } else {
        reply(response, 404, {{"error", "missing"}});
    }
    return true;
}

}  // namespace orvane_studio::fake_service

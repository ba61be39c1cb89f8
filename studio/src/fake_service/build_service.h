// The fake service's Mac build service: shell hashes and shell downloads,
// blobs kept by their SHA-256, jobs that refuse unknown blobs, and job states
// scripted per poll.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace orvane_studio::fake_service {

class BuildService {
public:
    // POST /_fake/mac {"shells": {"au", "vst3", "clap": file}, "polls": [the
    // answer of each poll of a job in turn; the last one repeats]}. Blobs
    // already uploaded stay.
    void configure(const nlohmann::json& config);

    // Answers a request under /v1/mac/; false for any other path.
    // `signed_in` tells whether the request carries a known token.
    bool answer(const httplib::Request& request, httplib::Response& response, bool signed_in);

private:
    std::mutex mutex_;
    nlohmann::json shells_ = nlohmann::json::object();  // format -> file
    nlohmann::json polls_ = nlohmann::json::array();
    std::set<std::string> blobs_;
    std::map<std::string, std::size_t> jobs_;  // id -> polls so far
};

}  // namespace orvane_studio::fake_service

// The fake service as a pack test meets it: a session for the test's token,
// a pack list signed with the test's key over the test packs, and what the
// service was asked. Restartable, as a service that goes away and comes back.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "plugin/testing/scoped_env.h"
#include "studio/src/fake_service/fake_service_process.h"

namespace orvane_studio::packs::testing {

// The seed of the test's signing key, and one of another key.
inline const std::string test_seed(64, '7');
inline const std::string other_seed(64, '8');

inline constexpr const char* test_token = "tok-test";

class PackService {
public:
    PackService() { start(); }

    // Starts the service (again) and points ORVANE_API at it.
    void start() {
        service_ = std::make_unique<fake_service::FakeService>();
        ASSERT_TRUE(service_->running());
        env_.set("ORVANE_API", service_->url().c_str());
        service_->add_token(test_token, "ann@example.com");
        if (!config_.is_null()) service_->serve_packs(config_);
    }
    // Stops it: every later call finds no service.
    void stop() { service_.reset(); }

    // Lists `files` (key -> file) for `platform` and `abi`, signed with
    // `seed`; `listed` gives checksums in place of the files' own. Answers
    // the public key of the seed.
    std::string serve(const std::map<std::string, std::string>& files, const std::string& platform,
                      const std::string& abi, const std::map<std::string, std::string>& listed = {},
                      const std::string& seed = test_seed, int list_delay_ms = 0) {
        nlohmann::json packs = nlohmann::json::object();
        for (const auto& [key, file] : files) packs[key] = {{"file", file}};
        for (const auto& [key, sha256] : listed) packs[key]["sha256"] = sha256;
        config_ = {{"seed", seed},
                   {"platform", platform},
                   {"abi", abi},
                   {"packs", packs},
                   {"list_delay_ms", list_delay_ms}};
        return service_->serve_packs(config_);
    }

    fake_service::FakeService& service() { return *service_; }

    // The targets of the pack requests so far, in order: lists and downloads.
    std::vector<std::string> pack_requests() const {
        std::vector<std::string> targets;
        if (!service_) return targets;
        for (const auto& entry : service_->log()) {
            const std::string target = entry.value("target", "");
            if (target.rfind("/v1/packs", 0) == 0) targets.push_back(target);
        }
        return targets;
    }

private:
    orvane::plugin::testing::ScopedEnv env_;
    nlohmann::json config_;
    std::unique_ptr<fake_service::FakeService> service_;
};

}  // namespace orvane_studio::packs::testing

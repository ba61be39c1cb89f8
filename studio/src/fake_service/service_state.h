// The fake service's own answers, for requests no script covers: sign-in
// with tokens issued at verify, the account behind them, news, and a pack
// list signed with the key of the test's seed with the packs' bytes.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace orvane_studio::fake_service {

class ServiceState {
public:
    // POST /_fake/token {"token", "email"}: a session the service knows.
    void add_token(const nlohmann::json& request);

    // POST /_fake/packs {"seed" (64 hex digits), "platform", "abi",
    // "packs": {key: {"file", "sha256" (listed in place of the file's own)}},
    // "list_delay_ms"}: answers {"public_key"}, standard base64.
    nlohmann::json serve_packs(const nlohmann::json& request);

    // Whether the request carries the token of a known session.
    bool signed_in(const httplib::Request& request);

    // Answers a request of the service's API; false when it has no answer.
    bool answer(const httplib::Request& request, httplib::Response& response);

private:
    // The account of the request's bearer token, or none.
    std::optional<std::string> email_of(const httplib::Request& request);
    std::string signed_list();

    std::mutex mutex_;
    std::map<std::string, std::string> sessions_;  // token -> e-mail
    int issued_ = 0;
    nlohmann::json packs_;
    std::string secret_key_;
};

}  // namespace orvane_studio::fake_service

/*
 * Works out the account state from the token held in the keychain and one request to the service.
 * Without a token no request is made.
 */
#include "studio/src/account/status.h"

namespace orvane_studio::account {

nlohmann::ordered_json to_json(const Status& status) {
    nlohmann::ordered_json out;
    out["signedIn"] = status.signed_in;
    out["email"] = status.email ? nlohmann::ordered_json(*status.email) : nullptr;
    out["offline"] = status.offline;
    out["packsError"] = status.packs_error ? nlohmann::ordered_json(*status.packs_error) : nullptr;
    return out;
}

Status signed_out() { return {}; }

void forget(const CallSetup& setup) { Keychain(setup)->erase(); }

Status status(bool, const CallSetup& setup) {
    const auto bearer = token(setup);
    if (!bearer) return signed_out();
    const auto reply =
        request_within("GET", "/v1/account", std::nullopt, bearer, account_timeout, setup);
    // Begins as signed in but unconfirmed, which is what the early returns below hand out; a 200
    // alone clears the offline mark.
    Status answered{.signed_in = true, .email = std::nullopt, .offline = true};
    if (!reply) return answered;
    // Only a 401 ends the session. A 500 or a 403 keeps the token, so trouble at the service does
    // not sign the user out.
    if (reply->status == 401) {
        forget(setup);
        return signed_out();
    }
    if (reply->status != 200) return answered;
    answered.offline = false;
    // A 200 without a text address still counts as confirmed, just with no e-mail.
    if (reply->body.is_object()) {
        const auto email = reply->body.find("email");
        if (email != reply->body.end() && email->is_string()) answered.email = *email;
    }
    return answered;
}

std::string service_error(const nlohmann::json& body, const std::string& otherwise) {
    if (!body.is_object()) return otherwise;
    const auto error = body.find("error");
    if (error == body.end() || !error->is_string()) return otherwise;
    return error->get<std::string>();
}

}  // namespace orvane_studio::account

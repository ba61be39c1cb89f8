/*
 * Runs each account call in the same order: read the token, send one request with it, then turn
 * the outcome into a value or an error text. The checks run from the outside in: no token, no
 * reply, then the status. The token is forgotten by logout in every case and by delete_account
 * only on the statuses that end the session.
 */
#include "studio/src/account/manage.h"

namespace orvane_studio::account {
namespace {

using Json = nlohmann::json;

std::optional<Reply> authorised(const std::string& method, const std::string& path,
                                const std::optional<Json>& body, const std::string& bearer,
                                const CallSetup& setup) {
    return request_within(method, path, body, bearer, account_timeout, setup);
}

}  // namespace

library::Result<nlohmann::ordered_json> details(const CallSetup& setup) {
    using Result = library::Result<nlohmann::ordered_json>;
    const auto bearer = token(setup);
    if (!bearer) return Result::failed("signed_out");
    const auto reply = authorised("GET", "/v1/account", std::nullopt, *bearer, setup);
    if (!reply) return Result::failed("offline");
    if (reply->status != 200) return Result::failed(service_error(reply->body));
    const Json& body = reply->body;
    const auto member = [&](const char* key) -> nlohmann::ordered_json {
        // operator[] on a const Json needs an object that holds the key, and a 200 body may be
        // null, so both are checked first.
        if (!body.is_object() || !body.contains(key)) return nullptr;
        // Writing the value out and parsing it again carries it from Json to the ordered type.
        return nlohmann::ordered_json::parse(body[key].dump());
    };
    nlohmann::ordered_json out;
    out["name"] = member("name");
    out["newsletter"] = member("newsletter");
    return out;
}

library::Failure set_newsletter(bool on, const CallSetup& setup) {
    const auto bearer = token(setup);
    if (!bearer) return "signed_out";
    const auto reply = authorised("PATCH", "/v1/account", Json{{"newsletter", on}}, *bearer, setup);
    if (!reply) return "offline";
    // An empty Failure means success; any other status, even 200, is handed to service_error.
    if (reply->status == 204) return std::nullopt;
    return service_error(reply->body);
}

Status logout(const CallSetup& setup) {
    if (const auto bearer = token(setup))
        authorised("POST", "/v1/auth/logout", Json::object(), *bearer, setup);
    // Runs whatever became of the request, and without a token too, so signing out works offline.
    forget(setup);
    return signed_out();
}

library::Result<Status> delete_account(const CallSetup& setup) {
    using Result = library::Result<Status>;
    const auto bearer = token(setup);
    if (!bearer) return Result::failed("signed_out");
    const auto reply = authorised("DELETE", "/v1/account", std::nullopt, *bearer, setup);
    if (!reply) return Result::failed("offline");
    // With 401 the service no longer accepts the token, so keeping it would serve nothing. On
    // other statuses, or with no reply, it stays and the deletion can be tried again.
    if (reply->status == 204 || reply->status == 401) {
        forget(setup);
        return signed_out();
    }
    return Result::failed(service_error(reply->body));
}

}  // namespace orvane_studio::account

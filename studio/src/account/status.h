// The account state the page sees, and the session's end. Holding a token in
// the keychain is being signed in; the e-mail address is always the one the
// service gives, never kept by the studio.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "studio/src/account/client.h"

namespace orvane_studio::account {

struct Status {
    bool signed_in = false;
    std::optional<std::string> email;  // as the service gave it
    bool offline = false;              // signed in, but the service did not confirm it
    std::optional<std::string> packs_error;
};

// {"signedIn", "email", "offline", "packsError"}, in that order.
nlohmann::ordered_json to_json(const Status& status);

// Signed out: no e-mail, not offline, no pack error.
Status signed_out();

// Removes the session token; every failure is ignored.
void forget(const CallSetup& setup = {});

// Asks the service for the account when a token is held. Never fails: no
// answer or any status but 200 and 401 is signed in and offline; 401 forgets
// the token. `refresh` changes nothing: the service is asked either way.
Status status(bool refresh, const CallSetup& setup = {});

// Reads the error text of a service answer: the body's "error" member when it
// is a text (even an empty one), else `otherwise`.
std::string service_error(const nlohmann::json& body, const std::string& otherwise = "server");

// The time-out of the account, sign-in and news requests, in seconds.
inline constexpr std::uint32_t account_timeout = 15;

}  // namespace orvane_studio::account

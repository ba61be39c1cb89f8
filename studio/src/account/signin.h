// E-mail sign-in with a one-time code: ask about the address, have a code
// sent (with the sign-up data of a new account), trade the code for a session
// token. Each makes one POST without a token; failures are short codes
// ("offline", "slow_down", "bad_email", "wrong_code", "keychain", "server"...)
// or the service's own error text.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "studio/src/account/client.h"
#include "studio/src/account/signup.h"
#include "studio/src/account/status.h"
#include "studio/src/library/result.h"

namespace orvane_studio::account {

// What the service says of an address.
struct Check {
    std::optional<std::string> error;  // "bad_email", "bad_domain" or "disposable"
    std::optional<std::string> suggestion;
    bool exists = false;
    bool terms_needed = true;
    bool terms_changed = false;
    std::string terms_version;
    std::string terms_url;
    std::string privacy_url;
};

// {"error", "suggestion", "exists", "termsNeeded", "termsChanged",
// "termsVersion", "termsUrl", "privacyUrl"}, in that order.
nlohmann::ordered_json to_json(const Check& check);

// The longest sign-up name sent, in characters.
inline constexpr std::size_t signup_name_limit = 80;

// POST /v1/auth/check. A refused address (400) is a Check with `error` set.
library::Result<Check> check(const std::string& email, const CallSetup& setup = {});

// POST /v1/auth/start; only 204 is success. The sign-up name goes without
// white space at its ends, cut to its first 80 characters.
library::Failure start(const std::string& email, const std::string& lang,
                       const std::optional<Signup>& signup, const CallSetup& setup = {});

// POST /v1/auth/verify with the code trimmed; stores the token it answers and
// then asks for the account state (without the pack step).
library::Result<Status> verify(const std::string& email, const std::string& code,
                               const CallSetup& setup = {});

// Whether a token can be stored and sent: not empty, printable ASCII only
// (0x21 to 0x7E), so that it can never end a line of curl's configuration.
bool usable_token(const std::string& token);

}  // namespace orvane_studio::account

// The signed-in user's account: its name and newsletter choice, the newsletter
// switch, sign-out and deletion. Each request carries the session token;
// without one, details, newsletter and deletion answer "signed_out" at once.
#pragma once

#include <nlohmann/json.hpp>

#include "studio/src/account/client.h"
#include "studio/src/account/status.h"
#include "studio/src/library/result.h"

namespace orvane_studio::account {

// GET /v1/account: {"name", "newsletter"}, each as the service sent it, or
// null when the answer lacks it.
library::Result<nlohmann::ordered_json> details(const CallSetup& setup = {});

// PATCH /v1/account {"newsletter": on}; only 204 is success.
library::Failure set_newsletter(bool on, const CallSetup& setup = {});

// POST /v1/auth/logout when a token is held (its outcome ignored), then
// forgets the token. Never fails.
Status logout(const CallSetup& setup = {});

// DELETE /v1/account; 204 and 401 end the session, anything else keeps it.
library::Result<Status> delete_account(const CallSetup& setup = {});

}  // namespace orvane_studio::account

// The sign-up data the page sends with account_start for a new account or
// new terms: an object with exactly these members, all required.
#pragma once

#include <string>

namespace orvane_studio::account {

struct Signup {
    std::string name;         // the user's name or brand, as typed
    std::string terms;        // the version of the terms being accepted
    bool newsletter = false;  // news by e-mail
};

}  // namespace orvane_studio::account

// The seam of the online commands: the account, news and update bodies behind
// one interface, which the online services implement. Until they exist the
// studio answers as a studio with no sign-in stored and no network would.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "studio/src/main/core/args.h"
#include "studio/src/main/core/table.h"
#include "studio/src/updater/pending.h"

namespace orvane_studio {

// The bodies of the eleven online commands; each answers or throws its error
// text. Called on the blocking pool.
class OnlineServices {
public:
    virtual ~OnlineServices() = default;
    virtual Reply account_status(bool refresh) = 0;
    virtual Reply account_check(const std::string& email) = 0;
    virtual Reply account_start(const std::string& email, const std::string& lang,
                                const std::optional<account::Signup>& signup) = 0;
    virtual Reply account_verify(const std::string& email, const std::string& code) = 0;
    virtual Reply account_logout() = 0;
    virtual Reply account_details() = 0;
    virtual Reply account_set_newsletter(bool on) = 0;
    virtual Reply account_delete() = 0;
    virtual Reply news_list(const std::string& lang) = 0;
    virtual Reply update_check(App& app) = 0;
    virtual Reply update_install(App& app) = 0;
};

// The services of a studio without its online part: the signed-out status
// for the account status and sign-out, "no update" when nothing is pending,
// "offline" for the rest.
std::shared_ptr<OnlineServices> offline_services(std::shared_ptr<updater::Pending> pending);

// Enters the eleven online commands, all asynchronous, with their keys.
void add_online_commands(CommandTable& table, std::shared_ptr<OnlineServices> services);

}  // namespace orvane_studio

/*
 * Answers the account and news commands by passing the setup's call settings to the account
 * functions and turning their results into replies. An error text from a call without a result is
 * thrown as a runtime_error. Sign-in status and verification share one last step, which may apply
 * the packs before the reply is built. Update commands are forwarded unchanged to a second service
 * object.
 */
#include "studio/src/main/commands/account_services.h"

#include <stdexcept>

#include "studio/src/account/manage.h"
#include "studio/src/account/news.h"
#include "studio/src/account/signin.h"
#include "studio/src/account/status.h"

namespace orvane_studio {
namespace {

using library::or_throw;

// Writes compact JSON with the keys in insertion order. The replace handler puts U+FFFD in place
// of invalid UTF-8, where the default handler would throw.
Reply ordered(const nlohmann::ordered_json& value) {
    return Reply::json(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

class AccountServices final : public OnlineServices {
public:
    AccountServices(packs::Setup setup, std::shared_ptr<OnlineServices> updates)
        : setup_(std::move(setup)), updates_(std::move(updates)) {}

    Reply account_status(bool refresh) override {
        return with_packs(account::status(refresh, call()));
    }
    Reply account_check(const std::string& email) override {
        return ordered(account::to_json(or_throw(account::check(email, call()))));
    }
    Reply account_start(const std::string& email, const std::string& lang,
                        const std::optional<account::Signup>& signup) override {
        // The optional holds an error text, so a value here means failure and an empty one
        // success.
        if (auto failed = account::start(email, lang, signup, call()))
            throw std::runtime_error(*failed);
        return Reply::null();
    }
    Reply account_verify(const std::string& email, const std::string& code) override {
        // or_throw is evaluated first, so the pack step receives only an unwrapped status.
        return with_packs(or_throw(account::verify(email, code, call())));
    }
    Reply account_logout() override { return ordered(account::to_json(account::logout(call()))); }
    Reply account_details() override { return ordered(or_throw(account::details(call()))); }
    Reply account_set_newsletter(bool on) override {
        if (auto failed = account::set_newsletter(on, call())) throw std::runtime_error(*failed);
        return Reply::null();
    }
    Reply account_delete() override {
        return ordered(account::to_json(or_throw(account::delete_account(call()))));
    }
    Reply news_list(const std::string& lang) override {
        return Reply::value(or_throw(account::news(lang, call())));
    }
    Reply update_check(App& app) override { return updates_->update_check(app); }
    Reply update_install(App& app) override { return updates_->update_install(app); }

private:
    const account::CallSetup& call() const { return setup_.call; }

    // The pack step runs only for a status that ends signed in.
    Reply with_packs(account::Status status) {
        if (status.signed_in) status.packs_error = packs::apply(setup_);
        return ordered(account::to_json(status));
    }

    const packs::Setup setup_;
    const std::shared_ptr<OnlineServices> updates_;
};

}  // namespace

std::shared_ptr<OnlineServices> account_services(packs::Setup setup,
                                                 std::shared_ptr<OnlineServices> updates) {
    return std::make_shared<AccountServices>(std::move(setup), std::move(updates));
}

std::shared_ptr<OnlineServices> studio_online_services(std::shared_ptr<updater::Pending> pending) {
    // The empty braces give a default-made Setup, and `pending` goes on to the update side alone.
    return account_services({}, offline_services(std::move(pending)));
}

}  // namespace orvane_studio

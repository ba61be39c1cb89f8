/*
 * Wraps one set of online services in another that answers the status query from a fixed record
 * and forwards the other calls, with their arguments and replies unchanged. The record is set
 * once, at construction, and no forwarded call touches it: after a logout or a deletion the status
 * still reads as it did before.
 */
#include "studio/src/main/adapter/account_double.h"

namespace orvane_studio {
namespace {

class AccountStatusDouble final : public OnlineServices {
public:
    AccountStatusDouble(std::shared_ptr<OnlineServices> rest, nlohmann::json status)
        : rest_(std::move(rest)), status_(std::move(status)) {}

    // The flag makes no difference, and `rest_` is not asked.
    Reply account_status(bool) override { return Reply::value(status_); }
    Reply account_check(const std::string& email) override { return rest_->account_check(email); }
    Reply account_start(const std::string& email, const std::string& lang,
                        const std::optional<account::Signup>& signup) override {
        return rest_->account_start(email, lang, signup);
    }
    Reply account_verify(const std::string& email, const std::string& code) override {
        return rest_->account_verify(email, code);
    }
    Reply account_logout() override { return rest_->account_logout(); }
    Reply account_details() override { return rest_->account_details(); }
    Reply account_set_newsletter(bool on) override { return rest_->account_set_newsletter(on); }
    Reply account_delete() override { return rest_->account_delete(); }
    Reply news_list(const std::string& lang) override { return rest_->news_list(lang); }
    Reply update_check(App& app) override { return rest_->update_check(app); }
    Reply update_install(App& app) override { return rest_->update_install(app); }

private:
    // Must not be null: the forwarding methods use it without a check. Sharing ownership keeps it
    // alive as long as this object.
    std::shared_ptr<OnlineServices> rest_;
    nlohmann::json status_;
};

}  // namespace

std::shared_ptr<OnlineServices> with_account_status(std::shared_ptr<OnlineServices> rest,
                                                    nlohmann::json status) {
    return std::make_shared<AccountStatusDouble>(std::move(rest), std::move(status));
}

}  // namespace orvane_studio

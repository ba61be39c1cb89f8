/*
 * Puts the updater in front of an existing set of online services. Account and news calls go to
 * the wrapped object with their arguments unchanged, and what it returns or throws comes back as
 * it is. The two update calls never reach the wrapped object; they run the updater's functions on
 * the settings and the pending update held here. Check and install work on the same pending
 * object, so state left in it by one call is there for the next.
 */
#include "studio/src/main/commands/updates.h"

namespace orvane_studio {
namespace {

class UpdatingServices final : public OnlineServices {
public:
    UpdatingServices(std::shared_ptr<OnlineServices> inner,
                     std::shared_ptr<const updater::Settings> settings,
                     std::shared_ptr<updater::Pending> pending)
        : inner_(std::move(inner)), settings_(std::move(settings)), pending_(std::move(pending)) {}

    Reply account_status(bool refresh) override { return inner_->account_status(refresh); }
    Reply account_check(const std::string& email) override { return inner_->account_check(email); }
    Reply account_start(const std::string& email, const std::string& lang,
                        const std::optional<account::Signup>& signup) override {
        return inner_->account_start(email, lang, signup);
    }
    Reply account_verify(const std::string& email, const std::string& code) override {
        return inner_->account_verify(email, code);
    }
    Reply account_logout() override { return inner_->account_logout(); }
    Reply account_details() override { return inner_->account_details(); }
    Reply account_set_newsletter(bool on) override { return inner_->account_set_newsletter(on); }
    Reply account_delete() override { return inner_->account_delete(); }
    Reply news_list(const std::string& lang) override { return inner_->news_list(lang); }

    Reply update_check(App&) override {
        // The result is serialised at once, since Reply::json takes JSON text and not a JSON
        // value.
        return Reply::json(updater::check_update(*settings_, *pending_).dump());
    }

    // Answers only when the restart seam returns (in tests): null.
    Reply update_install(App& app) override {
        // The callback holds `app` by reference, so it is valid only while this call runs and must
        // not be stored for later.
        updater::install_update(*settings_, *pending_,
                                [&app](const nlohmann::ordered_json& payload) {
                                    // The conversion from ordered_json to json sorts the keys by
                                    // name, so listeners must not rely on the order in which the
                                    // updater wrote them.
                                    app.events.emit("update-progress", nlohmann::json(payload));
                                });
        return Reply::null();
    }

private:
    // Must not be null: the forwarding methods dereference it without a test.
    std::shared_ptr<OnlineServices> inner_;
    std::shared_ptr<const updater::Settings> settings_;
    std::shared_ptr<updater::Pending> pending_;
};

}  // namespace

std::shared_ptr<OnlineServices> with_updates(std::shared_ptr<OnlineServices> inner,
                                             std::shared_ptr<const updater::Settings> settings,
                                             std::shared_ptr<updater::Pending> pending) {
    return std::make_shared<UpdatingServices>(std::move(inner), std::move(settings),
                                              std::move(pending));
}

}  // namespace orvane_studio

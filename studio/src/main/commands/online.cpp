/*
 * Supplies the online services of a studio that has no connection, and enters the online commands
 * into the command table. A table entry unpacks its arguments by key and calls one method of the
 * shared services object, so passing in another object changes the answers without touching the
 * entries. Errors travel as exceptions: a service method throws, and the command body lets it
 * through. The offline services keep one piece of shared state, the pending update, which they
 * read under its own lock.
 */
#include "studio/src/main/commands/online.h"

#include <stdexcept>

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// The account status with no sign-in stored.
Reply signed_out() {
    return Reply::json(R"({"signedIn":false,"email":null,"offline":false,"packsError":null})");
}

// Being noreturn, this lets an override that must return a Reply end with the call and have no
// return statement.
[[noreturn]] void offline() { throw std::runtime_error("offline"); }

class OfflineServices final : public OnlineServices {
public:
    explicit OfflineServices(std::shared_ptr<updater::Pending> pending)
        : pending_(std::move(pending)) {}

    Reply account_status(bool) override { return signed_out(); }
    Reply account_check(const std::string&) override { offline(); }
    Reply account_start(const std::string&, const std::string&,
                        const std::optional<account::Signup>&) override {
        offline();
    }
    Reply account_verify(const std::string&, const std::string&) override { offline(); }
    Reply account_logout() override { return signed_out(); }
    Reply account_details() override { offline(); }
    Reply account_set_newsletter(bool) override { offline(); }
    Reply account_delete() override { offline(); }
    Reply news_list(const std::string&) override { offline(); }
    Reply update_check(App&) override { offline(); }
    Reply update_install(App&) override {
        // The lock covers the read of `update`; the guard gives it back when either throw below
        // leaves the method.
        const std::lock_guard<std::mutex> guard(pending_->lock);
        // An empty slot gives "no update", a filled one goes on to "offline". The pending update
        // itself is left as it was in both cases.
        if (!pending_->update) throw std::runtime_error("no update");
        offline();
    }

private:
    std::shared_ptr<updater::Pending> pending_;
};

}  // namespace

std::shared_ptr<OnlineServices> offline_services(std::shared_ptr<updater::Pending> pending) {
    return std::make_shared<OfflineServices>(std::move(pending));
}

void add_online_commands(CommandTable& table, std::shared_ptr<OnlineServices> services) {
    using T = ArgType;
    // `add` holds `table` by reference, so it must not outlive this function. The closures stored
    // in the table must not capture it.
    const auto add = [&](const char* name, std::vector<ArgSpec> keys,
                         std::function<Reply(OnlineServices&, const Args&, App&)> body) {
        // The stored closure copies the `services` pointer, which keeps the object alive after
        // this function returns. All entries share that one object, so state inside an
        // implementation needs its own guarding when commands overlap.
        table.add(
            {name, std::move(keys), Kind::async,
             [services, body](const Args& args, App& app) { return body(*services, args, app); }});
    };
    add("account_status", {arg("refresh", T::boolean)}, [](OnlineServices& s, const Args& a, App&) {
        return s.account_status(a.boolean("refresh"));
    });
    add("account_check", {arg("email", T::text)},
        [](OnlineServices& s, const Args& a, App&) { return s.account_check(a.text("email")); });
    // The key names here must match those the body reads. `signup` is the only optional one: left
    // out, it reaches the service as an empty optional.
    add("account_start",
        {arg("email", T::text), arg("lang", T::text), optional_arg("signup", T::signup)},
        [](OnlineServices& s, const Args& a, App&) {
            return s.account_start(a.text("email"), a.text("lang"),
                                   a.optional<account::Signup>("signup"));
        });
    add("account_verify", {arg("email", T::text), arg("code", T::text)},
        [](OnlineServices& s, const Args& a, App&) {
            return s.account_verify(a.text("email"), a.text("code"));
        });
    add("account_logout", {},
        [](OnlineServices& s, const Args&, App&) { return s.account_logout(); });
    add("account_details", {},
        [](OnlineServices& s, const Args&, App&) { return s.account_details(); });
    add("account_set_newsletter", {arg("on", T::boolean)},
        [](OnlineServices& s, const Args& a, App&) {
            return s.account_set_newsletter(a.boolean("on"));
        });
    add("account_delete", {},
        [](OnlineServices& s, const Args&, App&) { return s.account_delete(); });
    add("news_list", {arg("lang", T::text)},
        [](OnlineServices& s, const Args& a, App&) { return s.news_list(a.text("lang")); });
    // The two update commands are the ones that hand the App on to the service; the bodies above
    // ignore it.
    add("update_check", {},
        [](OnlineServices& s, const Args&, App& app) { return s.update_check(app); });
    add("update_install", {},
        [](OnlineServices& s, const Args&, App& app) { return s.update_install(app); });
}

}  // namespace orvane_studio

// The Secret Service back end of the keychain seam (GNOME Keyring, KWallet).
#include <libsecret/secret.h>

#include "studio/src/account/secret_store.h"

namespace orvane_studio::account {
namespace {

// The static object is built once and stays valid for the whole run, so handing out its address is
// fine. With SECRET_SCHEMA_DONT_MATCH_NAME an entry is matched by its attributes alone, not by the
// schema's name. The null name ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema generic = {"org.freedesktop.Secret.Generic",
                                         SECRET_SCHEMA_DONT_MATCH_NAME,
                                         {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &generic;
}

// Holds no state of its own. The calls are synchronous and may block, for instance while the user
// is asked to unlock the keyring.
class LibsecretStore final : public SecretStore {
public:
    std::optional<std::string> get() override {
        GError* error = nullptr;
        // Attributes are passed as name and value pairs, and the closing nullptr is what ends the
        // variadic list.
        gchar* found =
            secret_password_lookup_sync(schema(), nullptr, &error, "service", keychain_service,
                                        "account", keychain_account, nullptr);
        // A failure and a missing entry both leave found null, so the error is only freed, not
        // reported.
        if (error) g_error_free(error);
        if (!found) return std::nullopt;
        // Copied before the library's buffer is released; that buffer must go back through
        // secret_password_free.
        std::string secret(found);
        secret_password_free(found);
        return secret;
    }

    bool set(const std::string& secret) override {
        GError* error = nullptr;
        // An entry with the same attributes is updated, so there is one session entry and not a
        // growing list.
        const gboolean stored = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, "Orvane Studio session", secret.c_str(), nullptr,
            &error, "service", keychain_service, "account", keychain_account, nullptr);
        if (error) g_error_free(error);
        return stored;
    }

    bool erase() override {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "service", keychain_service,
                                   "account", keychain_account, nullptr);
        // The call's own result is false both when nothing matched and when it failed, so the
        // error decides: erasing a missing entry counts as success.
        if (!error) return true;
        g_error_free(error);
        return false;
    }
};

}  // namespace

std::unique_ptr<SecretStore> system_secret_store() { return std::make_unique<LibsecretStore>(); }

}  // namespace orvane_studio::account

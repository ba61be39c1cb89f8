// The keychain entry that holds the sign-in token: a generic password with
// service "Orvane Studio" and account "session", the entry the studio uses on
// every platform. One back end per platform behind this seam (the Secret
// Service through libsecret here; the macOS keychain is built on its own
// platform), and an in-memory one for tests.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orvane_studio::account {

inline constexpr const char* keychain_service = "Orvane Studio";
inline constexpr const char* keychain_account = "session";

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored text; none when there is no entry or the keychain fails.
    virtual std::optional<std::string> get() = 0;
    // Stores `secret` in place of any earlier one; false on failure.
    virtual bool set(const std::string& secret) = 0;
    // Removes the entry; true when it is gone (or never was).
    virtual bool erase() = 0;
};

// The platform's keychain.
std::unique_ptr<SecretStore> system_secret_store();

// A store that keeps the secret in memory; each operation can be made to fail.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<std::string> get() override;
    bool set(const std::string& secret) override;
    bool erase() override;

    bool fail_get = false;
    bool fail_set = false;
    bool fail_erase = false;

private:
    std::optional<std::string> secret_;
};

}  // namespace orvane_studio::account

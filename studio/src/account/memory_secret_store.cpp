/*
 * Keeps the secret in one optional member; each operation checks its fail flag before touching it,
 * so a forced failure leaves the earlier secret in place.
 */
#include "studio/src/account/secret_store.h"

namespace orvane_studio::account {

std::optional<std::string> MemorySecretStore::get() {
    if (fail_get) return std::nullopt;
    return secret_;
}

bool MemorySecretStore::set(const std::string& secret) {
    if (fail_set) return false;
    secret_ = secret;
    return true;
}

bool MemorySecretStore::erase() {
    if (fail_erase) return false;
    secret_.reset();
    return true;
}

}  // namespace orvane_studio::account

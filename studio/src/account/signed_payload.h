// Answers the service signs: the payload and its Ed25519 signature, both in
// URL-safe base64 without padding, joined by a ".".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio::account {

// The service's public key built into the studio (standard base64, 44
// characters); a setting of the build.
std::string_view service_public_key();

// The payload bytes of `text` when its signature verifies under `public_key`
// (standard base64 of the 32-byte key); none for any fault, without a reason.
std::optional<std::string> signed_payload(std::string_view text,
                                          std::string_view public_key = service_public_key());

}  // namespace orvane_studio::account

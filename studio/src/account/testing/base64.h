// Base64 text of bytes in one of libsodium's variants, for the tests and the
// fake service that sign what the studio verifies.
#pragma once

#include <sodium.h>

#include <string>

namespace orvane_studio::account::testing {

inline std::string base64(const std::string& bytes, int variant) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variant);
    text.resize(text.find('\0'));
    return text;
}

}  // namespace orvane_studio::account::testing

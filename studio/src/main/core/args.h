// Reading a command's arguments by key from a call's payload, each into the
// type the command table lists for it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "studio/src/account/signup.h"
#include "studio/src/main/core/call.h"

namespace orvane_studio {

enum class ArgType {
    text,       // a string
    text_list,  // an array of strings
    int32,      // an integer within the signed 32-bit range
    uint32,     // an integer within the unsigned 32-bit range
    float32,    // any number, narrowed to 32 bits
    float64,    // any number
    boolean,    // true or false
    signup,     // an account::Signup object
};

// One key of a command: absent or null is an error unless it is optional.
struct ArgSpec {
    std::string key;
    ArgType type;
    bool optional = false;
};

// Argument specs, for writing table entries.
inline ArgSpec arg(std::string key, ArgType type) { return {std::move(key), type, false}; }
inline ArgSpec optional_arg(std::string key, ArgType type) { return {std::move(key), type, true}; }

// A read value; std::monostate for an optional key that was absent or null.
using ArgValue = std::variant<std::monostate, std::string, std::vector<std::string>, std::int32_t,
                              std::uint32_t, float, double, bool, account::Signup>;

// The arguments of one call, read and typed. Asking for a key the command does
// not list, or as another type, is a programming error and throws.
class Args {
public:
    void put(std::string key, ArgValue value) { values_[std::move(key)] = std::move(value); }

    const std::string& text(std::string_view key) const { return get<std::string>(key); }
    const std::vector<std::string>& texts(std::string_view key) const {
        return get<std::vector<std::string>>(key);
    }
    std::int32_t int32(std::string_view key) const { return get<std::int32_t>(key); }
    std::uint32_t uint32(std::string_view key) const { return get<std::uint32_t>(key); }
    float float32(std::string_view key) const { return get<float>(key); }
    double float64(std::string_view key) const { return get<double>(key); }
    bool boolean(std::string_view key) const { return get<bool>(key); }

    // Optional keys: none when the key was absent or null.
    template <typename T>
    std::optional<T> optional(std::string_view key) const {
        const ArgValue& v = at(key);
        if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
        return std::get<T>(v);
    }

private:
    const ArgValue& at(std::string_view key) const;
    template <typename T>
    const T& get(std::string_view key) const {
        return std::get<T>(at(key));
    }

    std::map<std::string, ArgValue, std::less<>> values_;
};

// Reads `keys` in order from `payload` for `command`: the typed arguments, or
// the text the call is rejected with for the first key that fails:
// "invalid args `KEY` for command `COMMAND`: REASON". `text` is the argument
// text the payload was parsed from, when the transport has it: the parsed
// object keeps only the last of two equal keys, so a repeated member of a
// sign-up object is found in the text.
std::variant<Args, std::string> read_args(std::string_view command,
                                          const std::vector<ArgSpec>& keys, const Payload& payload,
                                          std::string_view text = {});

// The reading of one JSON value as `type`: the value, or the reason it does not fit.
std::variant<ArgValue, std::string> read_value(const nlohmann::json& value, ArgType type);

}  // namespace orvane_studio

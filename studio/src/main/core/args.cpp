/*
 * Turns a call's payload into typed arguments, or into the text of the first failure. read_args
 * walks the command's keys in order, settles missing keys and optional nulls itself and passes the
 * rest to read_value, which picks the check for the type. A sign-up object goes back through
 * read_value once for each member it needs. In the variants returned here an outer string is the
 * reason for a failure, while a text that was read sits inside an ArgValue.
 */
#include "studio/src/main/core/args.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "studio/src/main/core/repeated_member.h"

namespace orvane_studio {

namespace {

using Json = nlohmann::json;

// How a reason names what it expected.
std::string expected(ArgType type) {
    switch (type) {
        case ArgType::text:
            return "a string";
        case ArgType::text_list:
            return "a sequence of strings";
        case ArgType::int32:
            return "i32";
        case ArgType::uint32:
            return "u32";
        case ArgType::float32:
            return "f32";
        case ArgType::float64:
            return "f64";
        case ArgType::boolean:
            return "a boolean";
        case ArgType::signup:
            return "struct Signup";
    }
    return "a value";
}

// How a reason names the value it got.
std::string described(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            // dump() adds the JSON quotes and escapes, so no backticks are needed around the text.
            return "string " + value.dump();
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "byte array";
    }
}

std::string invalid_type(const Json& value, ArgType type) {
    return "invalid type: " + described(value) + ", expected " + expected(type);
}

// For a number of the right kind but out of range; a wrong kind of JSON value goes to
// invalid_type.
std::string invalid_value(const Json& value, ArgType type) {
    return "invalid value: " + described(value) + ", expected " + expected(type);
}

// An integer within [lo, hi]; fractions (even 2.0) are not integers.
template <typename T>
std::variant<ArgValue, std::string> integer(const Json& value, ArgType type) {
    // Must come first: is_number_integer is also true for unsigned numbers, and one above the
    // signed 64-bit range would not survive being read as int64. For int32, 3000000000 exceeds
    // 2147483647 and gives "invalid value: integer `3000000000`, expected i32".
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return invalid_value(value, type);
        return ArgValue{static_cast<T>(v)};
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        // For uint32 the lower bound is 0, so -1 is refused here instead of wrapping to
        // 4294967295.
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
            return invalid_value(value, type);
        return ArgValue{static_cast<T>(v)};
    }
    return invalid_type(value, type);
}

// A double narrowed to float; beyond the float range it becomes an infinity.
float narrowed(double v) {
    constexpr double most = std::numeric_limits<float>::max();
    // Compared before the cast, because converting an out-of-range double to float is undefined
    // behaviour. 1e39 becomes infinity; a NaN fails both tests and stays a NaN.
    if (v > most) return std::numeric_limits<float>::infinity();
    if (v < -most) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

std::variant<ArgValue, std::string> signup(const Json& value) {
    if (!value.is_object()) return invalid_type(value, ArgType::signup);
    account::Signup s;
    const auto member = [&](const char* key, ArgType type) -> std::variant<ArgValue, std::string> {
        const auto it = value.find(key);
        // Only an absent member is "missing"; one that is null goes on to read_value and fails
        // there as "invalid type: null".
        if (it == value.end()) return std::string("missing field `") + key + "`";
        return read_value(*it, type);
    };
    // The first failure in this order is returned, so an object lacking both terms and newsletter
    // reports only terms. Members with other names are ignored.
    auto name = member("name", ArgType::text);
    if (auto* reason = std::get_if<std::string>(&name)) return *reason;
    auto terms = member("terms", ArgType::text);
    if (auto* reason = std::get_if<std::string>(&terms)) return *reason;
    auto newsletter = member("newsletter", ArgType::boolean);
    if (auto* reason = std::get_if<std::string>(&newsletter)) return *reason;
    s.name = std::get<std::string>(std::get<ArgValue>(name));
    s.terms = std::get<std::string>(std::get<ArgValue>(terms));
    s.newsletter = std::get<bool>(std::get<ArgValue>(newsletter));
    return ArgValue{std::move(s)};
}

}  // namespace

std::variant<ArgValue, std::string> read_value(const Json& value, ArgType type) {
    switch (type) {
        case ArgType::text:
            if (!value.is_string()) return invalid_type(value, type);
            // The explicit ArgValue matters: a bare string would become the variant's other
            // alternative, and callers would take the text for a failure reason.
            return ArgValue{value.get<std::string>()};
        case ArgType::text_list: {
            if (!value.is_array()) return invalid_type(value, type);
            std::vector<std::string> texts;
            texts.reserve(value.size());
            for (const Json& element : value) {
                // One bad element fails the whole list, and the reason names the element: for
                // ["a", 1] it is "invalid type: integer `1`, expected a string".
                if (!element.is_string()) return invalid_type(element, ArgType::text);
                texts.push_back(element.get<std::string>());
            }
            return ArgValue{std::move(texts)};
        }
        case ArgType::int32:
            return integer<std::int32_t>(value, type);
        case ArgType::uint32:
            return integer<std::uint32_t>(value, type);
        case ArgType::float32:
            if (!value.is_number()) return invalid_type(value, type);
            return ArgValue{narrowed(value.get<double>())};
        case ArgType::float64:
            if (!value.is_number()) return invalid_type(value, type);
            return ArgValue{value.get<double>()};
        case ArgType::boolean:
            if (!value.is_boolean()) return invalid_type(value, type);
            return ArgValue{value.get<bool>()};
        case ArgType::signup:
            return signup(value);
    }
    return invalid_type(value, type);
}

const ArgValue& Args::at(std::string_view key) const {
    const auto it = values_.find(key);
    // read_args stores a monostate for an optional key without a value, so among its results a
    // miss means that the command does not list the key.
    if (it == values_.end())
        throw std::logic_error("argument " + std::string(key) + " was not read");
    return it->second;
}

std::variant<Args, std::string> read_args(std::string_view command,
                                          const std::vector<ArgSpec>& keys, const Payload& payload,
                                          std::string_view text) {
    const std::string name(command);
    const auto fail = [&](const ArgSpec& spec, const std::string& reason) {
        return "invalid args `" + spec.key + "` for command `" + name + "`: " + reason;
    };
    Args args;
    for (const ArgSpec& spec : keys) {
        // A bytes payload fails at the first listed key, even an optional one; a command without
        // keys skips the loop and accepts it.
        const Json* object = std::get_if<Json>(&payload);
        if (!object)
            return fail(spec, "command " + name + " expected a value for key " + spec.key +
                                  " but the IPC call used a bytes payload");
        const Json* value = nullptr;
        // Any other JSON payload, such as an array, leaves `value` null and counts as having no
        // keys.
        if (object->is_object()) {
            const auto it = object->find(spec.key);
            if (it != object->end()) value = &*it;
        }
        if (!value || value->is_null()) {
            if (spec.optional) {
                args.put(spec.key, std::monostate{});
                continue;
            }
            // A null for a required key passes this test and is refused by read_value, as no type
            // accepts null.
            if (!value) return fail(spec, "command " + name + " missing required key " + spec.key);
        }
        // Runs before read_value, so a repeated member is reported ahead of a missing or mistyped
        // one.
        if (spec.type == ArgType::signup && !text.empty()) {
            if (auto repeated = repeated_member(text, spec.key))
                return fail(spec, "duplicate field `" + *repeated + "`");
        }
        auto read = read_value(*value, spec.type);
        if (auto* reason = std::get_if<std::string>(&read)) return fail(spec, *reason);
        args.put(spec.key, std::move(std::get<ArgValue>(read)));
    }
    return args;
}

}  // namespace orvane_studio

// What the library's functions answer: a value, or the error text that the
// page shows unchanged. Nothing here throws.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace orvane_studio::library {

// The error text of a step that failed, or none when it succeeded.
using Failure = std::optional<std::string>;

// A value, or the error text that tells why there is none.
template <typename T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    static Result failed(std::string text) { return Result(Error{std::move(text)}); }

    bool ok() const { return state_.index() == 0; }
    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    // The error text; empty when the value is there.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).text;
    }

private:
    struct Error {
        std::string text;
    };
    explicit Result(Error error) : state_(std::move(error)) {}

    std::variant<T, Error> state_;
};

// The value, or throws the error text as std::runtime_error: how a command
// body rejects its call with it.
template <typename T>
const T& or_throw(const Result<T>& result) {
    if (!result.ok()) throw std::runtime_error(result.error());
    return result.value();
}

}  // namespace orvane_studio::library

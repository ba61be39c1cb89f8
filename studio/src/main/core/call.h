// A command call as a transport hands it to the core: the command's name, its
// arguments (a JSON object, or a raw byte body), and the responder that
// carries the one answer back to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace orvane_studio {

using Bytes = std::vector<std::uint8_t>;

// The arguments of a call: a JSON object keyed by argument name, or raw bytes.
using Payload = std::variant<nlohmann::json, Bytes>;

// One answer to a call.
struct Reply {
    enum class Kind {
        json,       // `text` is a JSON text
        bytes,      // `bytes` is the body
        error,      // `text` is the error the caller's promise rejects with
        not_found,  // the name is no command; `text` says so
    };
    Kind kind = Kind::json;
    std::string text = "null";
    Bytes bytes;

    static Reply json(std::string text) { return {Kind::json, std::move(text), {}}; }
    static Reply value(const nlohmann::json& value) { return json(value.dump()); }
    static Reply null() { return json("null"); }
    static Reply raw(Bytes bytes) { return {Kind::bytes, {}, std::move(bytes)}; }
    static Reply error(std::string text) { return {Kind::error, std::move(text), {}}; }
};

// The text a call is rejected with when every share of its responder is gone
// without an answer.
inline constexpr const char* kNoAnswer = "no answer";

// Answers one call exactly once. Copies share the call: the first answer
// through any copy reaches the caller; a later one is logged and dropped. When
// the last copy goes unanswered the call is rejected with kNoAnswer.
class Responder {
public:
    using Deliver = std::function<void(Reply)>;

    Responder(std::string command, Deliver deliver);

    // Delivers `reply` unless the call was answered before.
    void answer(Reply reply) const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

struct Call {
    std::string name;
    Payload args;
    Responder responder;
    // The JSON text `args` was parsed from, when the transport received one
    // (the page's objects cannot repeat a key; a text can).
    std::string text = {};
};

}  // namespace orvane_studio

// The command table: every command the studio answers, with its argument keys
// and types in reading order, its kind and its body. A command enters the
// table together with its body; a name that is not in it is no command.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "studio/src/main/core/args.h"
#include "studio/src/main/core/call.h"
#include "studio/src/main/core/events.h"

namespace orvane_studio {

struct AppState;

// What a body receives besides its arguments: the shared application state
// and the application handle (its events).
struct App {
    AppState* state;  // set for every real studio; tests of the core may leave it null
    Events& events;
};

// sync: the body runs on the event loop, one call at a time in arrival order.
// async: the body runs on the blocking pool while the call waits.
enum class Kind { sync, async };

// A body answers with a reply; an exception it throws rejects the call with
// the exception's text.
using Body = std::function<Reply(const Args& args, App& app)>;

struct Command {
    std::string name;
    std::vector<ArgSpec> keys;
    Kind kind;
    Body body;
};

class CommandTable {
public:
    // Adds `command`; a name already in the table is a programming error and throws.
    void add(Command command);
    // The command named exactly `name` (byte for byte), or null.
    const Command* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::unordered_map<std::string, Command> commands_;
};

}  // namespace orvane_studio

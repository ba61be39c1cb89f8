// The command core without a transport: calls arrive from any thread, run on
// the event loop (sync bodies) or the blocking pool (async bodies) and are
// answered through their responders; events reach every attached transport.
#pragma once

#include <string>

#include "studio/src/main/core/call.h"
#include "studio/src/main/core/events.h"
#include "studio/src/main/core/executor.h"
#include "studio/src/main/core/pool.h"
#include "studio/src/main/core/table.h"

namespace orvane_studio {

// The reply to a name that is no command.
std::string not_found_text(const std::string& name);

class Core {
public:
    Core(CommandTable table, AppState* state);

    // Hands `call` to the event loop from any thread; there invoke_handler
    // runs it, and a name outside the table is answered not_found.
    void submit(Call call);
    // On the event loop: runs a sync command and answers it before returning,
    // or starts an async one on the pool. False, without answering, for a
    // name outside the table.
    bool invoke_handler(Call& call);

    // Sends an event to every attached transport, from any thread.
    void emit(const std::string& event, const nlohmann::ordered_json& payload) {
        events_.emit(event, payload);
    }

    Executor& executor() { return executor_; }
    Events& events() { return events_; }
    const CommandTable& table() const { return table_; }

private:
    const CommandTable table_;
    Events events_;
    App app_;
    Executor executor_;
    // Last: destroyed first, so its workers end while the rest still exists.
    BlockingPool pool_;
};

// Runs `command` with `args` read from `call`, answering it: the common part
// of sync and async calls.
void run_command(const Command& command, Call& call, App& app);

}  // namespace orvane_studio

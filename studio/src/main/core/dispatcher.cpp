/*
 * Carries a call from any thread to its answer. submit queues it on the event loop, where
 * invoke_handler looks up the name and either runs a sync command at once or moves the call to the
 * pool. Both ways end in run_command, which reads the arguments, runs the body and answers.
 */
#include "studio/src/main/core/dispatcher.h"

#include <exception>
#include <memory>

namespace orvane_studio {

std::string not_found_text(const std::string& name) { return "Command " + name + " not found"; }

Core::Core(CommandTable table, AppState* state) : table_(std::move(table)), app_{state, events_} {}

void Core::submit(Call call) {
    executor_.post([this, call = std::move(call)]() mutable {
        if (!invoke_handler(call))
            call.responder.answer({Reply::Kind::not_found, not_found_text(call.name), {}});
    });
}

void run_command(const Command& command, Call& call, App& app) {
    auto read = read_args(command.name, command.keys, call.args, call.text);
    if (auto* error = std::get_if<std::string>(&read)) {
        call.responder.answer(Reply::error(std::move(*error)));
        return;
    }
    // An exception from the body becomes an error answer; escaping on a pool worker, it would end
    // the process.
    try {
        call.responder.answer(command.body(std::get<Args>(read), app));
    } catch (const std::exception& e) {
        call.responder.answer(Reply::error(e.what()));
    } catch (...) {
        call.responder.answer(Reply::error("the command ended abnormally"));
    }
}

bool Core::invoke_handler(Call& call) {
    const Command* command = table_.find(call.name);
    if (!command) return false;
    if (command->kind == Kind::sync) {
        run_command(*command, call, app_);
        return true;
    }
    // Shared with the job so that the responder is still at hand if no thread starts; `call`
    // itself is moved from.
    auto owned = std::make_shared<Call>(std::move(call));
    const bool started =
        pool_.spawn([this, command, owned] { run_command(*command, *owned, app_); });
    if (!started)
        owned->responder.answer(Reply::error("no thread could be started for the command"));
    return true;
}

}  // namespace orvane_studio

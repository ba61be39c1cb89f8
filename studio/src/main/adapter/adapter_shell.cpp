/*
 * Runs the adapter as a shell, with signals as its controls. The order matters: the signals are
 * blocked before other threads start, build() then brings up the adapter and writes its access
 * file, and run() starts a thread that waits for the signals while the caller's thread runs the
 * executor.
 */
#include "studio/src/main/adapter/adapter_shell.h"

#include <pthread.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "studio/src/main/adapter/secret.h"

namespace orvane_studio {
namespace {

// Blocking and waiting share this one set; a signal waited for but not blocked could take its
// default action and end the process.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    return set;
}

}  // namespace

AdapterShell::AdapterShell(std::string access_file) : access_file_(std::move(access_file)) {}

void AdapterShell::block_stop_signals() {
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::optional<std::string> AdapterShell::build(Context context, Core& core) {
    if (access_file_.empty())
        return "ORVANE_STUDIO_ADAPTER_FILE names no file for the adapter's URL";
    try {
        adapter_ = std::make_unique<Adapter>(core, std::move(context));
    } catch (const std::exception& e) {
        return e.what();
    }
    const nlohmann::json access = {
        {"url", adapter_->url()}, {"port", adapter_->port()}, {"token", adapter_->token()}};
    // Written last, since the port and token exist only once the adapter has been constructed.
    return write_private_file(access_file_, access.dump() + "\n");
}

void AdapterShell::run(Core& core) {
    std::thread([&core] {
        const sigset_t set = stop_signals();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            if (signal == SIGUSR1) {
                core.emit("open-settings", nullptr);
            } else if (signal == SIGUSR2) {
                core.emit("open-about", nullptr);
            } else {
                // Ends the executor's loop, and with it run(); this thread then takes no more
                // signals.
                core.executor().stop();
                return;
            }
        }
    }).detach();
    core.executor().run();
}

}  // namespace orvane_studio

// A private session bus for tests: starts dbus-daemon, points
// DBUS_SESSION_BUS_ADDRESS at it while the object lives, and stops it by its
// process id.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "plugin/testing/scoped_env.h"

// The constructor spawns the daemon with a pipe and reads the address it prints; a non-empty
// address both sets the variable and makes running() true. The destructor ends and reaps the
// child.
extern char** environ;

namespace orvane_studio::testing {

class SessionBus {
public:
    SessionBus() {
        int fds[2];
        if (pipe(fds) != 0) return;
        // pipe() sets no close-on-exec flag, so the child keeps the write end under the same
        // number: fds[1] == 5 gives --print-address=5.
        std::string program = "dbus-daemon", session = "--session", nofork = "--nofork",
                    print = "--print-address=" + std::to_string(fds[1]);
        char* argv[] = {program.data(), session.data(), nofork.data(), print.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With this copy open, a daemon that died early would give no end of file, and poll would
        // wait its full 10 s.
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // The 10 s limit applies to each byte, not the whole address.
        while (pid_ > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            address_ += c;
        close(fds[0]);
        if (!address_.empty()) env_.set("DBUS_SESSION_BUS_ADDRESS", address_.c_str());
    }
    ~SessionBus() {
        // kill(-1, ...) would signal every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool running() const { return !address_.empty(); }

private:
    pid_t pid_ = -1;
    std::string address_;
    orvane::plugin::testing::ScopedEnv env_;
};

}  // namespace orvane_studio::testing

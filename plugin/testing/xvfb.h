// A private X server for tests: starts Xvfb on a free display number (it
// reports the number through -displayfd), points DISPLAY at it while the
// object lives, and stops it by its process id.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "plugin/testing/scoped_env.h"

extern char** environ;

namespace orvane::plugin::testing {

class Xvfb {
public:
    // `geometry`: the screen's width x height x depth.
    explicit Xvfb(std::string geometry = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fdText = std::to_string(fds[1]);
        std::string program = "Xvfb", displayfd = "-displayfd", screen = "-screen", zero = "0",
                    nolisten = "-nolisten", tcp = "tcp";
        char* argv[] = {program.data(),  displayfd.data(), fdText.data(),
                        screen.data(),   zero.data(),      geometry.data(),
                        nolisten.data(), tcp.data(),       nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        env_.set("DISPLAY", display_.c_str());
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    ScopedEnv env_;
};

}  // namespace orvane::plugin::testing

#include "studio/src/account/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "studio/src/remote/fd.h"

extern char** environ;

namespace orvane_studio::account {
namespace {

using remote::Fd;

struct Pipe {
    Fd read;
    Fd write;
};

std::optional<Pipe> make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{Fd(ends[0]), Fd(ends[1])};
}

// SIGPIPE blocked on this thread while the child's input is written; a signal
// raised meanwhile is taken off the thread before the old mask comes back.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~SigpipeBlock() {
        sigset_t pending;
        if (!sigismember(&old_, SIGPIPE) && sigpending(&pending) == 0 &&
            sigismember(&pending, SIGPIPE)) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
};

pid_t spawn(const std::filesystem::path& tool, const std::vector<std::string>& args, int input,
            int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    const std::string program = tool.string();
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::optional<int> reap(pid_t pid) {
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done != pid) return std::nullopt;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return std::nullopt;
}

}  // namespace

std::optional<ToolRun> run_tool(const std::filesystem::path& tool,
                                const std::vector<std::string>& args, std::string_view input,
                                std::size_t max_output) {
    if (tool.native().find('\0') != std::string::npos) return std::nullopt;
    for (const std::string& arg : args)
        if (arg.find('\0') != std::string::npos) return std::nullopt;
    auto to_child = make_pipe();
    auto from_child = make_pipe();
    if (!to_child || !from_child) return std::nullopt;
    const pid_t pid = spawn(tool, args, to_child->read.get(), from_child->write.get());
    if (pid < 0) return std::nullopt;
    to_child->read.reset();
    from_child->write.reset();
    fcntl(to_child->write.get(), F_SETFL, O_NONBLOCK);

    ToolRun run;
    bool failed = false;
    {
        SigpipeBlock sigpipe;
        std::size_t written = 0;
        if (input.empty()) to_child->write.reset();
        char buffer[65536];
        while (!failed) {
            pollfd fds[2] = {{from_child->read.get(), POLLIN, 0},
                             {to_child->write.get(), POLLOUT, 0}};
            const nfds_t count = to_child->write ? 2 : 1;
            if (poll(fds, count, -1) < 0) {
                if (errno == EINTR) continue;
                failed = true;
                break;
            }
            if (count == 2 && fds[1].revents) {
                const ssize_t n =
                    write(to_child->write.get(), input.data() + written, input.size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                    if (written == input.size()) to_child->write.reset();
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    failed = true;
                }
            }
            if (fds[0].revents) {
                const ssize_t n = read(from_child->read.get(), buffer, sizeof buffer);
                if (n == 0) break;
                if (n < 0) {
                    if (errno == EINTR || errno == EAGAIN) continue;
                    failed = true;
                } else if (run.output.size() + static_cast<std::size_t>(n) > max_output) {
                    failed = true;
                } else {
                    run.output.append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
        // Output ended while input was still due: the child stopped reading.
        if (to_child->write) failed = true;
        to_child->write.reset();
    }
    if (failed) kill(pid, SIGKILL);
    const auto status = reap(pid);
    if (failed || !status) return std::nullopt;
    run.status = *status;
    return run;
}

}  // namespace orvane_studio::account

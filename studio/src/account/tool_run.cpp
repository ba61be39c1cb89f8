/*
 * Runs a child program, feeds its standard input and gathers its output without letting either
 * side block the other. The three entry points share one routine, which makes the pipes, spawns
 * the child, closes its own copies of the child's ends, then polls until the output pipes end, and
 * at last reaps the child. A run is handed back only when the input was written in full, the
 * output was taken in full and an exit status was obtained. The exit status itself is not judged:
 * a child that exits with 1 still gives a run.
 */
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
    // Close-on-exec keeps these ends out of children started elsewhere in the process; a stray
    // copy of a write end would keep its reader from ever seeing the end.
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
        // If the caller already had SIGPIPE blocked, a pending one may be its own, so it is left
        // pending.
        if (!sigismember(&old_, SIGPIPE) && sigpending(&pending) == 0 &&
            sigismember(&pending, SIGPIPE)) {
            // A zero time-out takes the pending signal without waiting for another; unblocking
            // first would deliver it and by default end the process.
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

// The child's process id, or minus the error number of the failed start.
pid_t spawn(const std::filesystem::path& tool, const std::vector<std::string>& args, int input,
            int output, int errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    if (errors >= 0)
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Has to come after the copies to 0, 1 and 2, since it closes the descriptors they are made
    // from.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A blocked mask and an ignored signal both survive exec, so the child gets an empty mask and
    // the default SIGPIPE whatever this thread has set.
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
    // The pointers refer to `program` and `args`, which both outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failure =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (failure != 0) pid = -failure;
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
    // The convention of shells: a child ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return std::nullopt;
}

// Hands what one read of `fd` gives to `sink`: false at its end or on a
// failure (`failed` set, and `stopped` too when the sink refused it), true
// while more may come.
bool drain(int fd, const OutputSink& sink, bool& failed, bool* stopped = nullptr) {
    // One read for each call, so the loop returns to poll and serves the other pipes between
    // pieces.
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return false;
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) return true;
        failed = true;
        return false;
    }
    if (!sink(std::string_view(buffer, static_cast<std::size_t>(n)))) {
        failed = true;
        if (stopped) *stopped = true;
        return false;
    }
    return true;
}

// A sink that appends to `into` while it stays within `max` bytes.
OutputSink collect(std::string& into, std::size_t max) {
    return [&into, max](std::string_view piece) {
        // What is held never exceeds `max`, so the subtraction cannot wrap. With a limit of 10 and
        // 7 bytes held, a piece of 4 is refused whole and nothing of it is kept.
        if (piece.size() > max - into.size()) return false;
        into.append(piece);
        return true;
    };
}

// `run` is empty on failure. `start_error` is set only when the spawn itself fails, and `stopped`
// only when the sink for standard output refuses a piece.
struct Outcome {
    std::optional<ToolRun> run;
    int start_error = 0;
    bool stopped = false;
};

// `sink` null: standard output is collected into the run, at most
// `max_output` bytes.
Outcome run(const std::filesystem::path& tool, const std::vector<std::string>& args,
            std::string_view input, std::size_t max_output, bool collect_errors,
            const OutputSink* sink = nullptr) {
    Outcome outcome;
    // The child receives C strings, which end at the first zero byte, so such a path or argument
    // would arrive cut short.
    if (tool.native().find('\0') != std::string::npos) return outcome;
    for (const std::string& arg : args)
        if (arg.find('\0') != std::string::npos) return outcome;
    auto to_child = make_pipe();
    auto from_child = make_pipe();
    std::optional<Pipe> errors_from_child;
    if (collect_errors) errors_from_child = make_pipe();
    if (!to_child || !from_child || (collect_errors && !errors_from_child)) return outcome;
    const pid_t pid = spawn(tool, args, to_child->read.get(), from_child->write.get(),
                            errors_from_child ? errors_from_child->write.get() : -1);
    if (pid < 0) {
        outcome.start_error = -pid;
        return outcome;
    }
    // While this process held the write ends, the reads below would never reach their end; while
    // it held the read end, writing to a child that had gone would not fail.
    to_child->read.reset();
    from_child->write.reset();
    if (errors_from_child) errors_from_child->write.reset();
    // A blocking write of a large input could wait on a full pipe while the child waits for its
    // own output to be read, and neither would go on.
    fcntl(to_child->write.get(), F_SETFL, O_NONBLOCK);

    ToolRun run;
    const OutputSink output = sink ? *sink : collect(run.output, max_output);
    const OutputSink errors = collect(run.errors, max_output);
    bool failed = false;
    {
        SigpipeBlock sigpipe;
        std::size_t written = 0;
        // Closed at once, so the child sees the end of its input instead of waiting for some.
        if (input.empty()) to_child->write.reset();
        bool output_open = true;
        bool errors_open = errors_from_child.has_value();
        while (!failed && (output_open || errors_open)) {
            pollfd fds[3];
            nfds_t count = 0;
            // Closed pipes are left out, so positions shift: with output ended, errors take slot 0
            // and input slot 1. An index of -1 marks a pipe not polled this round.
            const auto watch = [&](int fd, short events) {
                fds[count] = {fd, events, 0};
                return static_cast<int>(count++);
            };
            const int out = output_open ? watch(from_child->read.get(), POLLIN) : -1;
            const int err = errors_open ? watch(errors_from_child->read.get(), POLLIN) : -1;
            const int in = to_child->write ? watch(to_child->write.get(), POLLOUT) : -1;
            if (poll(fds, count, -1) < 0) {
                if (errno == EINTR) continue;
                failed = true;
                break;
            }
            // Tests for any event, since a hang-up or error can arrive without the one asked for;
            // left unhandled it would make poll return at once for ever.
            if (in >= 0 && fds[in].revents) {
                const ssize_t n =
                    write(to_child->write.get(), input.data() + written, input.size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                    if (written == input.size()) to_child->write.reset();
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    // EPIPE ends here: the child closed its input before taking it all, which
                    // fails the run whatever it printed.
                    failed = true;
                }
            }
            if (out >= 0 && fds[out].revents)
                output_open = drain(from_child->read.get(), output, failed, &outcome.stopped);
            if (err >= 0 && fds[err].revents)
                errors_open = drain(errors_from_child->read.get(), errors, failed);
        }
        // Output ended while input was still due: the child stopped reading.
        if (to_child->write) failed = true;
        to_child->write.reset();
    }
    // Killed before the wait, because a child blocked on a pipe or still working could hold up the
    // wait without end. It is not yet reaped, so its process id cannot have been reused.
    if (failed) kill(pid, SIGKILL);
    const auto status = reap(pid);
    if (failed || !status) return outcome;
    run.status = *status;
    outcome.run = std::move(run);
    return outcome;
}

}  // namespace

std::optional<ToolRun> run_tool(const std::filesystem::path& tool,
                                const std::vector<std::string>& args, std::string_view input,
                                std::size_t max_output) {
    return run(tool, args, input, max_output, false).run;
}

StreamOutcome run_tool_streaming(const std::filesystem::path& tool,
                                 const std::vector<std::string>& args, std::string_view input,
                                 const OutputSink& sink, std::size_t max_errors) {
    // Standard output goes to the sink unbounded, so the limit applies to errors alone; a limit of
    // 0 sends them to /dev/null.
    Outcome outcome = run(tool, args, input, max_errors, max_errors > 0, &sink);
    return {std::move(outcome.run), outcome.stopped};
}

ToolOutcome run_tool_collecting_errors(const std::filesystem::path& tool,
                                       const std::vector<std::string>& args,
                                       std::size_t max_output) {
    // The limit holds for output and errors separately, so together they may reach twice
    // `max_output`.
    Outcome outcome = run(tool, args, {}, max_output, true);
    return {std::move(outcome.run), outcome.start_error};
}

}  // namespace orvane_studio::account

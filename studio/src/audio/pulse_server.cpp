/*
 * Runs a pulseaudio process on a configuration written on the fly and waits until its Unix socket
 * takes connections. The constructor sets the environment before it spawns anything, and later
 * children inherit it, so the pactl calls that change sinks and the parec calls that record reach
 * the same server. A recording flows from parec's standard output through a pipe to a reader
 * thread, which appends it to a buffer that frames() and wait_for() read under the same lock.
 */
#include "studio/src/audio/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace orvane_studio::audio::testing {
namespace {

using namespace std::chrono_literals;

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to the two usual system folders.
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Starts `argv` with its standard output going to `out_fd` (when given) and
// its standard error to `log`; the process id, or -1.
pid_t spawn(const std::vector<std::string>& args, int outFd, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
    // Appending matters because the server, pactl and parec share one log, and without it they
    // would write over each other's lines.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> argv;
    // The pointers borrow the strings of `args`, which outlive the spawn call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns an error number, and `pid` has no dependable value after a failure, so
    // it is set back to -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid) {
    // A pid of -1 must not reach kill(), which would take it as every process this one may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Grants about 3 seconds (300 tries of 10 ms) to exit on SIGTERM before SIGKILL; either way
    // waitpid reaps the child, so no zombie stays.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Whether the process `pid` (of spawn) ran and exited with status 0.
bool succeeds(pid_t pid) {
    int status = 0;
    // The check of `pid` comes first because waitpid(-1) would wait for any child, the server
    // included.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Whether something listens on the socket: connect() fails while the file is absent or nobody
// listens, and a successful connection is closed at once.
bool accepts(const std::string& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool pulse_installed() { return onPath("pulseaudio") && onPath("parec") && onPath("pactl"); }

PulseServer::PulseServer(std::vector<Sink> sinks) {
    const std::string runtime = folder_.file("run");
    const std::string home = folder_.file("home");
    mkdir(runtime.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    socket_ = runtime + "/native";
    log_ = folder_.file("pulseaudio.log");

    std::ostringstream config;
    config << "load-module module-native-protocol-unix socket=" << socket_ << " auth-anonymous=1\n";
    for (const Sink& sink : sinks)
        config << "load-module module-null-sink sink_name=" << sink.name
               << " channels=" << sink.channels
               << " sink_properties=device.description=" << sink.description << "\n";
    if (!sinks.empty()) config << "set-default-sink " << sinks.front().name << "\n";
    const std::string configPath = folder_.file("default.pa");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // server reads it.
    std::ofstream(configPath) << config.str();

    // The server and every client of this process use the private folders.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
    // pactl and parec read this from their environment, which is why their command lines name no
    // server.
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    setenv("PULSE_COOKIE", (home + "/cookie").c_str(), 1);

    // With -n only the modules written above load, --exit-idle-time=-1 keeps the server up without
    // clients, and --daemonize=no makes the spawned pid the server's own, the one that stop()
    // signals.
    pid_ =
        spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
               "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr", "-F", configPath},
              -1, log_);
    // Up to 500 tries 10 ms apart, so about 5 seconds, cut short when the server exits early.
    for (int i = 0; pid_ > 0 && i < 500 && !ready_; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The child is reaped here and its number may be used again, so the destructor must
            // not signal it.
            pid_ = -1;
            break;
        }
        ready_ = accepts(socket_);
        if (!ready_) std::this_thread::sleep_for(10ms);
    }
}

PulseServer::~PulseServer() { stop(pid_); }

std::string PulseServer::failure() const {
    std::ifstream log(log_);
    std::ostringstream text;
    text << "PulseAudio did not start; its log:\n" << log.rdbuf();
    return text.str();
}

bool PulseServer::remove_sinks() const {
    // Unloading by module name takes away all null sinks at once, where an index would take only
    // one.
    return succeeds(spawn({"pactl", "unload-module", "module-null-sink"}, -1, log_));
}

bool PulseServer::add_sink(const Sink& sink) const {
    return succeeds(spawn({"pactl", "load-module", "module-null-sink", "sink_name=" + sink.name,
                           "channels=" + std::to_string(sink.channels),
                           "sink_properties=device.description=" + sink.description},
                          -1, log_));
}

void PulseServer::kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Leaves nothing for the destructor to stop.
    pid_ = -1;
}

std::unique_ptr<PulseServer::Recorder> PulseServer::record(const std::string& sink, int channels,
                                                           int rate) const {
    int fds[2];
    // Close-on-exec keeps the pipe out of other children. A second parec holding this write end
    // would keep the first reader from seeing the end of its pipe.
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    const pid_t pid = spawn({"parec", "--device=" + sink + ".monitor", "--format=float32le",
                             "--channels=" + std::to_string(channels),
                             "--rate=" + std::to_string(rate), "--latency-msec=10"},
                            fds[1], log_);
    // The child has its own copy; while this one stayed open, read() would never report the end.
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return nullptr;
    }
    return std::make_unique<Recorder>(pid, fds[0], channels, rate);
}

// The thread starts in the last initializer. `reader_` is declared last, so the lock, the
// condition and the buffer exist before read_all() uses them.
PulseServer::Recorder::Recorder(pid_t pid, int fd, int channels, int rate)
    : pid_(pid), fd_(fd), channels_(channels), rate_(rate), reader_([this] { read_all(); }) {}

PulseServer::Recorder::~Recorder() {
    stop(pid_);  // the pipe ends, and with it the reader
    reader_.join();
    // Closed only after the join, so the reader never reads from a closed or reused descriptor.
    close(fd_);
}

void PulseServer::Recorder::read_all() {
    char chunk[16384];
    for (;;) {
        const ssize_t n = read(fd_, chunk, sizeof(chunk));
        // Ends on the end of the pipe (0) and on an error (-1) alike.
        if (n <= 0) return;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            bytes_.insert(bytes_.end(), chunk, chunk + n);
        }
        grew_.notify_all();
    }
}

std::size_t PulseServer::Recorder::frames() const {
    const std::lock_guard<std::mutex> hold(lock_);
    // Rounds down, as a read may end inside a frame: 20 bytes of stereo are 2 whole frames of 8
    // bytes.
    return bytes_.size() / (sizeof(float) * static_cast<std::size_t>(channels_));
}

std::vector<float> PulseServer::Recorder::wait_for(std::size_t first, std::size_t frames,
                                                   std::chrono::milliseconds timeout) const {
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels_);
    std::unique_lock<std::mutex> hold(lock_);
    // For stereo, `first` 100 and `frames` 50 wait for 1200 bytes and return the 100 samples in
    // bytes 800 to 1200. A timeout is no error: with 1000 bytes there it returns 50 samples, and
    // with 800 or fewer none.
    grew_.wait_for(hold, timeout, [&] { return bytes_.size() >= (first + frames) * frameBytes; });
    const std::size_t begin = std::min(bytes_.size(), first * frameBytes);
    const std::size_t end = std::min(bytes_.size(), (first + frames) * frameBytes);
    std::vector<float> samples((end - begin) / sizeof(float));
    std::memcpy(samples.data(), bytes_.data() + begin, samples.size() * sizeof(float));
    return samples;
}

double rms(const std::vector<float>& samples, std::size_t begin, std::size_t count,
           std::size_t first, std::size_t stride) {
    double sum = 0.0;
    std::size_t n = 0;
    // `begin` 4, `count` 4, `first` 1 and `stride` 2 take samples 5 and 7. The range is cut at the
    // end of `samples`, and when nothing is left the result is 0.
    for (std::size_t i = begin + first; i < begin + count && i < samples.size(); i += stride) {
        sum += static_cast<double>(samples[i]) * samples[i];
        ++n;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

}  // namespace orvane_studio::audio::testing

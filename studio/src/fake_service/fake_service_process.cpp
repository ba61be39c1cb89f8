/*
 * Spawns the service as a child process, learns its port from the first line on its standard
 * output and then drives it over HTTP on the loopback address. The constructor blocks until that
 * line or the end of the pipe arrives, so running() is settled once the object exists. The control
 * calls each open a client of their own on that port. A request that gets no response shows only
 * in the results of log() and serve_packs().
 */
#include "studio/src/fake_service/fake_service_process.h"

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "studio/src/remote/fd.h"

extern char** environ;

namespace orvane_studio::fake_service {
namespace {

// The first line the service prints.
std::string first_line(int fd) {
    std::string line;
    char c;
    // The cap ends the read even if no newline comes; a port number needs at most five characters.
    while (line.size() < 16) {
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        line.push_back(c);
    }
    return line;
}

}  // namespace

FakeService::FakeService() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    remote::Fd read_end(ends[0]);
    remote::Fd write_end(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy on descriptor 1 stays open across the exec, while both original pipe ends are
    // close-on-exec and vanish from the child.
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    char* argv[] = {const_cast<char*>(ORVANE_FAKE_SERVICE), nullptr};
    if (posix_spawn(&pid_, ORVANE_FAKE_SERVICE, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read below would never see the end of the pipe
    // when the child exits without printing.
    write_end.reset();
    if (pid_ <= 0) return;
    const std::string port = first_line(read_end.get());
    // No line or no number gives port 0, so running() is false, yet pid_ stays set and the
    // destructor still stops the child.
    port_ = port.empty() ? 0 : std::atoi(port.c_str());
}

FakeService::~FakeService() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Polls 200 times at 10 ms, about two seconds, for the child to end after SIGTERM; a
    // successful waitpid also reaps it, so no zombie is left.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string FakeService::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeService::script(const std::string& method, const std::string& path,
                         const nlohmann::json& replies, const nlohmann::json& fallback) const {
    nlohmann::json request{{"method", method}, {"path", path}, {"replies", replies}};
    if (!fallback.is_null()) request["default"] = fallback;
    httplib::Client client("127.0.0.1", port_);
    client.Post("/_fake/script", request.dump(), "application/json");
}

nlohmann::json FakeService::log() const {
    httplib::Client client("127.0.0.1", port_);
    const auto response = client.Get("/_fake/log");
    if (!response) return nullptr;
    // Parsing without exceptions turns a malformed body into a discarded value, which is distinct
    // from the null returned when no response came.
    return nlohmann::json::parse(response->body, nullptr, false);
}

void FakeService::add_token(const std::string& token, const std::string& email) const {
    httplib::Client client("127.0.0.1", port_);
    client.Post("/_fake/token", nlohmann::json{{"token", token}, {"email", email}}.dump(),
                "application/json");
}

void FakeService::serve_mac(const nlohmann::json& config) const {
    httplib::Client client("127.0.0.1", port_);
    client.Post("/_fake/mac", config.dump(), "application/json");
}

std::string FakeService::serve_packs(const nlohmann::json& config) const {
    httplib::Client client("127.0.0.1", port_);
    const auto response = client.Post("/_fake/packs", config.dump(), "application/json");
    if (!response) return {};
    const auto answer = nlohmann::json::parse(response->body, nullptr, false);
    return answer.is_object() ? answer.value("public_key", "") : "";
}

}  // namespace orvane_studio::fake_service

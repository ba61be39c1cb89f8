// orvane-studio-ipc as a child process for tests: its own user folders, its
// standard error in a file, its adapter's port and token from the access
// file, and HTTP requests to it. Stopped by its process id.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvane_studio::testing {

class StudioProcess {
public:
    // Starts the studio with `env` added to this process's environment (an
    // empty value removes the variable) and waits until its adapter answers
    // or the process ends.
    StudioProcess(const std::string& folder, std::map<std::string, std::string> env,
                  std::vector<std::string> args = {})
        : access_(folder + "/access.json"), errors_(folder + "/stderr.txt") {
        std::filesystem::remove(access_);
        env["ORVANE_STUDIO_ADAPTER_FILE"] = access_;
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
        }
        for (const auto& [name, value] : env)
            if (!value.empty()) entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = ORVANE_STUDIO_IPC;
        std::vector<char*> argv{program.data()};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 2000 && running(); ++i) {
            if (read_access()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    ~StudioProcess() {
        if (pid_ > 0 && status_ < 0) stop();
    }

    // True while the process has not ended.
    bool running() {
        if (status_ >= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_ < 0;
    }

    // Sends SIGTERM and waits (at most 10 s) for the exit status; -1 when it
    // did not end by itself with a status.
    int stop() {
        if (running()) ::kill(pid_, SIGTERM);
        return wait_exit(std::chrono::seconds(10));
    }

    // Waits for the process to end; its exit status, or -1.
    int wait_exit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (running()) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            return -1;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    void signal(int number) { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    const std::string& token() const { return token_; }
    const std::string& access_file() const { return access_; }

    // What the process wrote to its standard error stream so far.
    std::string errors() const {
        std::ifstream in(errors_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The names of the process's threads.
    std::multiset<std::string> threads() const {
        std::multiset<std::string> names;
        std::error_code error;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            names.insert(name);
        }
        return names;
    }

    // A client of the adapter that sends the session cookie.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_default_headers({{"Cookie", std::string("orvane_session=") + token_}});
        c.set_read_timeout(10, 0);
        return c;
    }

    // Calls `name` with JSON arguments; {status, body}.
    std::pair<int, std::string> call(const std::string& name,
                                     const std::string& args = "{}") const {
        auto c = client();
        auto res = c.Post(("/ipc/" + name).c_str(), args, "application/json");
        if (!res) return {0, ""};
        return {res->status, res->body};
    }

private:
    bool read_access() {
        std::ifstream in(access_);
        if (!in) return false;
        const nlohmann::json access = nlohmann::json::parse(in, nullptr, false);
        if (access.is_discarded() || !access.contains("port")) return false;
        port_ = access["port"].get<int>();
        token_ = access["token"].get<std::string>();
        return true;
    }

    std::string access_;
    std::string errors_;
    pid_t pid_ = -1;
    int status_ = -1;
    int port_ = 0;
    std::string token_;
};

}  // namespace orvane_studio::testing

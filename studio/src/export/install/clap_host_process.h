// orvane-clap-host as a child process for tests: started with this process's
// environment, its standard output and error kept in files, waited for by
// what it prints, stopped by its process id.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvane_studio::testing {

class ClapHostProcess {
public:
    // Runs `host` with `args`; its output goes to `folder`/host.out and .err.
    ClapHostProcess(const std::string& host, std::vector<std::string> args,
                    const std::filesystem::path& folder)
        : out_(folder / "host.out"), err_(folder / "host.err") {
        std::vector<std::string> words{host};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // The test host keeps the shell's thread-local blocks after it unloads
        // the shell, which the leak checker of a sanitizer build reports at
        // exit: the host's leaks are not what these tests check.
        std::vector<std::string> entries;
        std::string asan = "ASAN_OPTIONS=detect_leaks=0";
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
                asan = entry + ":detect_leaks=0";
            else
                entries.push_back(entry);
        }
        entries.push_back(asan);
        std::vector<char*> envp;
        for (std::string& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawn(&pid_, host.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ClapHostProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    ClapHostProcess(const ClapHostProcess&) = delete;
    ClapHostProcess& operator=(const ClapHostProcess&) = delete;

    bool started() const { return pid_ > 0; }

    std::string output() const { return read(out_); }
    std::string errors() const { return read(err_); }

    // Waits until the output holds `text` (at or after `from`); the time of
    // the first sight, or none when the process ended or `limit` passed.
    std::optional<std::chrono::steady_clock::time_point> wait_for(const std::string& text,
                                                                  std::chrono::milliseconds limit,
                                                                  std::size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const std::string out = output();
            if (out.size() > from && out.find(text, from) != std::string::npos)
                return std::chrono::steady_clock::now();
            if (ended() || std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The exit status once it ends within `limit`, else none (it is killed).
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!ended()) {
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
        return WEXITSTATUS(*status_);
    }

private:
    bool ended() {
        if (status_) return true;
        int status = 0;
        if (pid_ <= 0) return true;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace orvane_studio::testing

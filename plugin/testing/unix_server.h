// A studio-like Unix-socket server for tests of the plug-in's client: listens
// at a path, accepts with a time-out, reads the greeting and writes lines.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace orvane::plugin::testing {

class UnixServer {
public:
    explicit UnixServer(const std::string& path) : path_(path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::unlink(path.c_str());
        ok_ = listener_ >= 0 &&
              ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener_, 8) == 0;
    }
    ~UnixServer() {
        if (client_ >= 0) ::close(client_);
        if (listener_ >= 0) ::close(listener_);
        ::unlink(path_.c_str());
    }
    UnixServer(const UnixServer&) = delete;
    UnixServer& operator=(const UnixServer&) = delete;

    bool ok() const { return ok_; }
    // Accepts the next waiting connection within `ms`; false when none came.
    bool accept(int ms = 1000) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return false;
        if (client_ >= 0) ::close(client_);
        client_ = ::accept(listener_, nullptr, nullptr);
        return client_ >= 0;
    }
    // True when a connection waits to be accepted.
    bool pending() {
        pollfd p{listener_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    // Reads up to and including the first line feed.
    std::string readLine() {
        std::string line;
        char c = 0;
        while (::recv(client_, &c, 1, 0) == 1) {
            line += c;
            if (c == '\n') break;
        }
        return line;
    }
    bool send(const std::string& text) {
        return ::send(client_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    void closeClient() {
        if (client_ >= 0) ::close(client_);
        client_ = -1;
    }
    // True when the client's end is closed (the read sees end of stream).
    bool clientClosed(int ms = 1000) {
        pollfd p{client_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return false;
        char c;
        return ::recv(client_, &c, 1, MSG_PEEK) == 0;
    }

private:
    std::string path_;
    int listener_ = -1;
    int client_ = -1;
    bool ok_ = false;
};

}  // namespace orvane::plugin::testing

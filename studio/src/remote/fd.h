// A file descriptor owned by one object: closed when the object goes.
#pragma once

#include <unistd.h>

#include <utility>

namespace orvane_studio::remote {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        // The descriptor leaves the other object before the one held here is closed, so two
        // objects never own it.
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives up ownership without closing; the caller must close the result.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        // Descriptor 0 is valid, so only negative values mean empty.
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace orvane_studio::remote

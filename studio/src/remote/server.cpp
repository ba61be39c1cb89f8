// Starting the server and its accept loop.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/remote/remote.h"

namespace orvane_studio::remote {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAnotherStudio = "another Orvane Studio is controlling plugins in the DAW\n";

void say(const std::string& line) { std::fputs(line.c_str(), stderr); }

// The address of `path`, which the caller has checked to fit.
sockaddr_un address_of(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return address;
}

bool someone_answers(const fs::path& path) {
    const Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = address_of(path);
    return probe &&
           ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

// The accept loop's share of the link: the listening socket, the lock that
// keeps other studios from binding, and the Remote.
class Server {
public:
    Server(std::shared_ptr<Remote> remote, Fd listener, Fd lock)
        : remote_(std::move(remote)), listener_(std::move(listener)), lock_(std::move(lock)) {}

    void run() {
        ::pthread_setname_np(::pthread_self(), "studio-remote");
        for (;;) {
            Fd stream(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!stream) {
                // Out of descriptors or a connection that went away: skip it
                // without spinning.
                if (errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            greet(std::move(stream));
        }
    }

private:
    void greet(Fd stream) {
        std::atomic<std::size_t>& waiting = remote_->waiting_greetings_;
        if (waiting.fetch_add(1) >= Remote::kMaxWaitingGreetings) {
            waiting.fetch_sub(1);
            return;  // closes the stream
        }
        const int fd = stream.release();
        try {
            std::thread([remote = remote_, fd] {
                Remote::welcome(remote, Fd(fd));
                remote->waiting_greetings_.fetch_sub(1);
            }).detach();
        } catch (const std::system_error&) {
            ::close(fd);
            waiting.fetch_sub(1);
        }
    }

    std::shared_ptr<Remote> remote_;
    Fd listener_;
    Fd lock_;
};

std::shared_ptr<Remote> Remote::start() {
    auto remote = std::make_shared<Remote>();
    const std::optional<fs::path> path = socket_path();
    if (!path) return remote;
    if (path->native().size() >= sizeof(sockaddr_un::sun_path)) {
        say("cannot listen on " + display_path(*path) + ": " + system_error_text(ENAMETOOLONG) +
            "\n");
        return remote;
    }
    if (someone_answers(*path)) {
        say(kAnotherStudio);
        return remote;
    }

    std::error_code ignored;
    fs::create_directories(path->parent_path(), ignored);
    // Two studios starting together both find no one answering: the lock
    // lets one of them bind.
    Fd lock(::open((path->parent_path() / "studio.lock").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        say(kAnotherStudio);
        return remote;
    }
    ::unlink(path->c_str());

    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = address_of(*path);
    if (!listener ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0) {
        say("cannot listen on " + display_path(*path) + ": " + system_error_text(errno) + "\n");
        return remote;
    }
    try {
        auto server = std::make_shared<Server>(remote, std::move(listener), std::move(lock));
        std::thread([server] { server->run(); }).detach();
    } catch (const std::system_error&) {
        // Without a thread the studio runs without the link, silently.
    }
    return remote;
}

}  // namespace orvane_studio::remote

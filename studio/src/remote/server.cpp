// Starting the server and its accept loop.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/remote/remote.h"

namespace orvane_studio::remote {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
// keeps other studios from binding, and the Remote. One thread accepts and
// reads every greeting, waiting on all of them at once.
class Server {
public:
    Server(std::shared_ptr<Remote> remote, Fd listener, Fd lock)
        : remote_(std::move(remote)), listener_(std::move(listener)), lock_(std::move(lock)) {}

    void run() {
        std::vector<pollfd> entries;
        for (;;) {
            entries.assign(1, pollfd{listener_.get(), POLLIN, 0});
            for (const Waiting& waiting : waiting_)
                entries.push_back(pollfd{waiting.stream.get(), POLLIN, 0});
            const int ready = ::poll(entries.data(), entries.size(), timeout_ms());
            if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(10ms);
            // Greetings first, so that the entries still match the list.
            for (std::size_t i = entries.size() - 1; i >= 1; --i)
                if (entries[i].revents != 0) read_from(i - 1);
            drop_late();
            if (entries[0].revents & POLLIN) accept_one();
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    // A connection whose greeting is awaited.
    struct Waiting {
        Fd stream;
        Clock::time_point deadline;
        std::string line;
    };

    int timeout_ms() const {
        if (waiting_.empty()) return -1;
        Clock::time_point first = waiting_.front().deadline;
        for (const Waiting& waiting : waiting_) first = std::min(first, waiting.deadline);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    }

    void accept_one() {
        Fd stream(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!stream) {
            // Out of descriptors or a connection that went away: skip it
            // without spinning.
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)
                std::this_thread::sleep_for(10ms);
            return;
        }
        if (!peer_is_this_user(stream.get())) return;
        // The connection that has waited longest makes room.
        if (waiting_.size() >= Remote::kMaxWaitingGreetings) waiting_.erase(waiting_.begin());
        waiting_.push_back({std::move(stream), Clock::now() + Remote::kGreetingTime, {}});
    }

    // Reads what the waiting connection `index` sent; a complete greeting
    // joins the clients, a wrong or broken one is closed.
    void read_from(std::size_t index) {
        Waiting& waiting = waiting_[index];
        char chunk[Remote::kMaxGreeting];
        const ssize_t got = ::recv(waiting.stream.get(), chunk,
                                   Remote::kMaxGreeting - waiting.line.size(), MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        bool done = got <= 0;  // the stream ended (what came is the line) or failed
        if (got > 0) {
            waiting.line.append(chunk, static_cast<std::size_t>(got));
            // Bytes after the line feed are not the greeting's: dropped.
            if (const auto feed = waiting.line.find('\n'); feed != std::string::npos) {
                waiting.line.resize(feed + 1);
                done = true;
            } else if (waiting.line.size() >= Remote::kMaxGreeting) {
                waiting.line.clear();
                done = true;
            }
        }
        if (!done) return;
        if (got >= 0)
            if (std::optional<std::string> id = Remote::greeting_id(waiting.line)) {
                // The client's socket blocks again: sends never wait on it
                // (they write without waiting), prunes read without waiting.
                ::fcntl(waiting.stream.get(), F_SETFL,
                        ::fcntl(waiting.stream.get(), F_GETFL) & ~O_NONBLOCK);
                remote_->admit(Client{std::move(*id), std::move(waiting.stream)});
            }
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    void drop_late() {
        const Clock::time_point now = Clock::now();
        std::erase_if(waiting_, [&](const Waiting& waiting) { return waiting.deadline <= now; });
    }

    std::shared_ptr<Remote> remote_;
    Fd listener_;
    Fd lock_;
    std::vector<Waiting> waiting_;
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
        std::thread thread([server] { server->run(); });
        // Named here, so that the name is there once the link has started.
        ::pthread_setname_np(thread.native_handle(), "studio-remote");
        thread.detach();
    } catch (const std::system_error&) {
        // Without a thread the studio runs without the link, silently.
    }
    return remote;
}

}  // namespace orvane_studio::remote

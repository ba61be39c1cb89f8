#include "studio/src/main/adapter/header_deadline.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>

namespace orvane_studio {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLookEvery{200};

int port_of(const sockaddr_in& address) { return ntohs(address.sin_port); }

}  // namespace

HeaderDeadline::HeaderDeadline(int port, std::chrono::milliseconds limit)
    : port_(port), limit_(limit), watcher_([this] { watch(); }) {}

HeaderDeadline::~HeaderDeadline() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

void HeaderDeadline::head_done(int peer_port) {
    const std::lock_guard<std::mutex> guard(lock_);
    connections_[peer_port].served = true;
}

void HeaderDeadline::answered(int peer_port) {
    const std::lock_guard<std::mutex> guard(lock_);
    Connection& connection = connections_[peer_port];
    connection.served = false;
    connection.since = Clock::now();
}

void HeaderDeadline::watch() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!wake_.wait_for(guard, kLookEvery, [this] { return stopping_; })) {
        guard.unlock();
        look();
        guard.lock();
    }
}

// Finds the adapter's connections among this process's descriptors and
// closes those whose head is late. The worker serving one then reads the end
// of its stream and lets it go.
void HeaderDeadline::look() {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return;
    const Clock::time_point now = Clock::now();
    std::set<int> present;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds)) continue;
        struct stat status {};
        if (::fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t size = sizeof local;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            local.sin_family != AF_INET || port_of(local) != port_)
            continue;
        size = sizeof peer;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &size) != 0)
            continue;  // the listening socket, or one already gone
        const int peer_port = port_of(peer);
        present.insert(peer_port);
        const std::lock_guard<std::mutex> guard(lock_);
        auto found = connections_.find(peer_port);
        // A connection not seen before, or a new one on a port seen before;
        // one its worker told of first (inode 0) keeps what it was told.
        if (found == connections_.end() ||
            (found->second.inode != 0 && found->second.inode != status.st_ino)) {
            found = connections_.insert_or_assign(peer_port, Connection{}).first;
            found->second.since = now;
        }
        Connection& connection = found->second;
        connection.inode = status.st_ino;
        if (!connection.served && !connection.closed && now - connection.since > limit_) {
            ::shutdown(static_cast<int>(fd), SHUT_RDWR);
            connection.closed = true;
        }
    }
    ::closedir(fds);
    const std::lock_guard<std::mutex> guard(lock_);
    // What a worker told of a connection this look did not find is kept a
    // little: the connection may have come after the look.
    std::erase_if(connections_, [&](const auto& item) {
        return !present.contains(item.first) &&
               (item.second.inode != 0 || now - item.second.noted > 5 * kLookEvery);
    });
}

}  // namespace orvane_studio

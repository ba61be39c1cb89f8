#include "studio/src/remote/remote.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "engine/project/utf8_text.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::remote {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` or `deadline` passes; false on the
// deadline or an error.
bool wait_until(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// The greeting line, line feed included if one came; none when the peer does
// not send one in time or within the size limit.
std::optional<std::string> read_greeting(int fd) {
    const auto deadline = Clock::now() + Remote::kGreetingTime;
    std::string line;
    char chunk[Remote::kMaxGreeting];
    for (;;) {
        if (!wait_until(fd, POLLIN, deadline)) return std::nullopt;
        const ssize_t got = ::recv(fd, chunk, Remote::kMaxGreeting - line.size(), MSG_DONTWAIT);
        if (got == 0) return line;  // the stream ended: what came is the line
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return std::nullopt;
        }
        line.append(chunk, static_cast<std::size_t>(got));
        // Bytes after the line feed are not the greeting's: dropped.
        if (const auto feed = line.find('\n'); feed != std::string::npos)
            return line.substr(0, feed + 1);
        if (line.size() >= Remote::kMaxGreeting) return std::nullopt;
    }
}

// Writes all of `text` at once without waiting; false when the socket cannot
// take it all now or the peer has gone.
bool write_now(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            text.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// True while the client's plug-in is still there.
bool still_connected(int fd) {
    char scratch[Remote::kPruneRead];
    for (;;) {
        const ssize_t got = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (got > 0) return true;
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Keeps the clients for which `keep` holds, in their order.
template <typename Keep>
void keep_if(std::vector<Client>& clients, Keep&& keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (keep(clients[i])) {
            if (kept != i) clients[kept] = std::move(clients[i]);
            ++kept;
        }
    }
    clients.resize(kept);
}

}  // namespace

std::optional<std::filesystem::path> Remote::socket_path() {
    auto data = folders::data_dir();
    if (!data) return std::nullopt;
    return *data / "Orvane" / "LiveLink" / "studio.sock";
}

bool peer_is_this_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

std::optional<std::string> Remote::greeting_id(std::string_view line) {
    if (!orvane::isValidUtf8(line)) return std::nullopt;
    const std::string_view greeting = text::trim_white_space(line);
    constexpr std::string_view kHello = "hello ";
    if (greeting.size() < kHello.size() || greeting.substr(0, kHello.size()) != kHello)
        return std::nullopt;
    return std::string(greeting.substr(kHello.size()));
}

void Remote::welcome(const std::shared_ptr<Remote>& remote, Fd stream) {
    if (!peer_is_this_user(stream.get())) return;
    const std::optional<std::string> line = read_greeting(stream.get());
    if (!line) return;
    if (std::optional<std::string> id = greeting_id(*line))
        remote->admit(Client{std::move(*id), std::move(stream)});
}

void Remote::admit(Client client) {
    std::lock_guard<std::mutex> hold(lock_);
    // The oldest client of `id`, or none.
    const auto oldest_of = [this](const std::string& id) {
        return std::find_if(clients_.begin(), clients_.end(),
                            [&](const Client& c) { return c.id == id; });
    };
    const auto count_of = [this](const std::string& id) {
        return static_cast<std::size_t>(std::count_if(clients_.begin(), clients_.end(),
                                                      [&](const Client& c) { return c.id == id; }));
    };
    if (count_of(client.id) >= kMaxClientsPerProduct) {
        clients_.erase(oldest_of(client.id));
    } else if (clients_.size() >= kMaxClients) {
        std::map<std::string_view, std::size_t> counts;
        for (const Client& c : clients_) ++counts[c.id];
        const auto most =
            std::max_element(counts.begin(), counts.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        clients_.erase(oldest_of(std::string(most->first)));
    }
    clients_.push_back(std::move(client));
}

void Remote::send(std::string_view id, std::string_view text) {
    std::lock_guard<std::mutex> hold(lock_);
    keep_if(clients_, [&](const Client& client) {
        return client.id != id || write_now(client.stream.get(), text);
    });
}

void Remote::prune(std::vector<Client>& clients) {
    keep_if(clients, [](const Client& client) { return still_connected(client.stream.get()); });
}

}  // namespace orvane_studio::remote

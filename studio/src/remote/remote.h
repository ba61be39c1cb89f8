// The studio's end of the plug-in link: a Unix stream socket, "studio.sock"
// in the live-link folder, where each running plug-in whose live link is on
// connects and greets with "hello <product id>". The studio then writes
// "set <parameter> <value>" lines to every instance of the open product.
//
// One Remote per process, shared by the application state, the accept
// thread "studio-remote" and one short thread per greeting; never destroyed
// while the process runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "studio/src/remote/fd.h"

namespace orvane_studio::remote {

// True when the peer of a connected Unix socket runs as this process's user.
bool peer_is_this_user(int fd);

// One plug-in instance that completed its greeting.
struct Client {
    std::string id;  // the product id it announced
    Fd stream;       // closed when the client leaves the list
};

class Remote {
public:
    // A greeting is one line of at most this many bytes, line feed included,
    // and must arrive within kGreetingTime in total.
    static constexpr std::size_t kMaxGreeting = 1024;
    static constexpr std::chrono::milliseconds kGreetingTime{2000};
    // Connections whose greeting is awaited at once; a newer connection
    // closes the one that has waited longest, so that silent connections can
    // never lock a plug-in out.
    static constexpr std::size_t kMaxWaitingGreetings = 64;
    // Greeted clients kept of one product id, and in all. A new client of an
    // id at its bound replaces that id's oldest; with all places taken it
    // replaces the oldest client of the id that has the most.
    static constexpr std::size_t kMaxClientsPerProduct = 16;
    static constexpr std::size_t kMaxClients = 128;
    // Bytes a prune reads from one client at most.
    static constexpr std::size_t kPruneRead = 64;

    // The socket "Orvane/LiveLink/studio.sock" in the user's data folder;
    // none when that folder cannot be determined.
    static std::optional<std::filesystem::path> socket_path();

    // Returns the shared Remote (no clients, follow off) and starts serving
    // at socket_path() unless another studio serves there. Writes to the
    // standard error stream "another Orvane Studio is controlling plugins in
    // the DAW" when one does (it answers on the socket, or holds the lock
    // "studio.lock" beside it while it starts), or "cannot listen on <path>:
    // <system error>" when the socket cannot be made.
    static std::shared_ptr<Remote> start();

    // Reads the greeting of a freshly accepted stream on the calling thread
    // and adds the client (admit), or closes the stream: a peer of another
    // user, no line feed within kMaxGreeting bytes, nothing complete within
    // kGreetingTime, or a line that greeting_id refuses. A stream that ends
    // after a greeting without a line feed is accepted (the next prune
    // removes it).
    static void welcome(const std::shared_ptr<Remote>& remote, Fd stream);

    // The product id of a greeting line (line feed included or not): the rest
    // of the trimmed line after "hello "; none for invalid UTF-8 or a line
    // that does not begin so.
    static std::optional<std::string> greeting_id(std::string_view line);

    // Adds a greeted client within the bounds above.
    void admit(Client client);

    // Writes `text` (whole lines) to every client of `id`, in list order,
    // without ever waiting: a client whose socket cannot take the whole text
    // at once (it stopped reading) or that has gone is dropped. Never raises
    // SIGPIPE.
    void send(std::string_view id, std::string_view text);

    // Drops the clients whose plug-in has gone (end of stream or an error);
    // reads and discards at most kPruneRead bytes of each; never blocks.
    // The caller holds the client lock.
    static void prune(std::vector<Client>& clients);

    // The client list under its lock, for prune and counting.
    struct Locked {
        std::unique_lock<std::mutex> lock;
        std::vector<Client>& clients;
    };
    Locked lock_clients() { return {std::unique_lock<std::mutex>(lock_), clients_}; }

    // DAW follow: the studio sends parameter moves while it is on.
    std::atomic<bool> follow{false};

private:
    friend class Server;

    std::mutex lock_;
    std::vector<Client> clients_;
};

}  // namespace orvane_studio::remote

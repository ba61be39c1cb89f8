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
    // Connections accepted while this many greetings wait are closed at once,
    // so that no local process can pin threads.
    static constexpr std::size_t kMaxWaitingGreetings = 64;
    // A write to one client that cannot complete in this time drops it.
    static constexpr std::chrono::milliseconds kWriteTime{50};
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

    // Reads the greeting of a freshly accepted stream and adds the client,
    // or closes the stream: a peer of another user, no line feed within
    // kMaxGreeting bytes, nothing complete within kGreetingTime, invalid
    // UTF-8, or a trimmed line that does not begin with "hello ". The id is
    // the rest of the trimmed line. A stream that ends after a greeting
    // without a line feed is accepted (the next prune removes it).
    static void welcome(const std::shared_ptr<Remote>& remote, Fd stream);

    // Writes `text` (whole lines) to every client of `id`, in list order, and
    // drops the clients whose write fails or does not complete within
    // kWriteTime. Never raises SIGPIPE.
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
    std::atomic<std::size_t> waiting_greetings_{0};
};

}  // namespace orvane_studio::remote

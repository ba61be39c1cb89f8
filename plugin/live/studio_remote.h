// The plug-in's end of the studio's socket: connects at most once a second,
// greets with the product id, and reads the studio's "set" lines without ever
// waiting. Main thread only; nothing is written after the greeting.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/live/remote_lines.h"
#include "plugin/live/remote_socket.h"

namespace orvane::plugin {

class StudioRemote {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kRetry{1};
    static constexpr std::size_t kReadChunk = 4096;
    // The most one poll reads: a studio that never pauses cannot hold the
    // host's main thread, and the rest waits in the socket for the next tick.
    static constexpr std::size_t kPollBudget = 64 * 1024;

    StudioRemote() = default;
    ~StudioRemote();
    StudioRemote(const StudioRemote&) = delete;
    StudioRemote& operator=(const StudioRemote&) = delete;

    // The studio's socket: "studio.sock" in the "LiveLink" folder of the user's
    // data folder; "" when there is no per-user folder.
    static std::string socketPath();

    // One attempt; true when connected and greeted.
    bool connect(const std::string& productId);
    // Reconnects when due, reads what is available (at most kPollBudget
    // bytes) and appends the moves
    // of the complete "set" lines to `out`, in order. Lines that arrived
    // before the studio closed the connection are kept; an unfinished line
    // is dropped with the connection, and so is a line beyond 1 MiB.
    void poll(const std::string& productId, std::vector<RemoteMove>& out) {
        poll(productId, out, Clock::now());
    }
    void poll(const std::string& productId, std::vector<RemoteMove>& out, Clock::time_point now);
    void close();
    bool connected() const { return connection_ != kNoRemoteSocket; }

private:
    std::int64_t connection_ = kNoRemoteSocket;
    RemoteLineBuffer pending_;
    Clock::time_point nextAttempt_{};
};

}  // namespace orvane::plugin

/*
 * Collects the studio's moves over a local socket. A poll connects when due, then reads until the
 * socket runs dry, the budget is spent or the connection ends. Received bytes pass through
 * pending_, which holds an unfinished line between polls.
 */
#include "plugin/live/studio_remote.h"

#include "plugin/product/folders.h"

namespace orvane::plugin {

StudioRemote::~StudioRemote() { close(); }

std::string StudioRemote::socketPath() {
    const std::string data = userDataDir();
    return data.empty() ? std::string() : data + "/LiveLink/studio.sock";
}

bool StudioRemote::connect(const std::string& productId) {
    const std::string path = socketPath();
    if (path.empty() || path.size() > remoteSocketPathLimit()) return false;
    const std::int64_t socket = remoteConnect(path, "hello " + productId + "\n");
    if (socket == kNoRemoteSocket) return false;
    connection_ = socket;
    pending_.clear();
    return true;
}

void StudioRemote::poll(const std::string& productId, std::vector<RemoteMove>& out,
                        Clock::time_point now) {
    if (!connected()) {
        if (now < nextAttempt_) return;
        // Set before the attempt, so a failed one also counts: after a try at 0 ms, a poll at 999
        // ms returns and one at 1000 ms tries again.
        nextAttempt_ = now + kRetry;
        if (!connect(productId)) return;
    }
    char buffer[kReadChunk];
    // Sixteen full chunks of 4096 bytes use up the 64 KiB.
    for (std::size_t read = 0; read < kPollBudget;) {
        std::size_t got = 0;
        switch (remoteReceive(connection_, buffer, sizeof buffer, got)) {
            case RemoteRead::Data:
                if (!pending_.append(buffer, got, out)) {
                    close();
                    return;
                }
                read += got;
                continue;
            case RemoteRead::WouldBlock:
                return;
            case RemoteRead::End:
            case RemoteRead::Error:
                close();
                return;
        }
    }
}

void StudioRemote::close() {
    // May be called repeatedly: LiveSession does so on every tick without a link.
    if (connection_ != kNoRemoteSocket) remoteClose(connection_);
    connection_ = kNoRemoteSocket;
    pending_.clear();
}

}  // namespace orvane::plugin

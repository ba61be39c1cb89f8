// The time a connection of the loopback adapter has to send a request's head.
// The HTTP library gives each connection one worker of a fixed pool and
// bounds each read, not the whole head: a client that drips a byte now and
// then would hold its worker for hours, and sixteen of them every worker.
// A watcher closes the connections whose head is late.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace orvane_studio {

class HeaderDeadline {
public:
    // Watches the connections accepted on 127.0.0.1:`port`: each must send a
    // request's head within `limit` of its arrival or of its last answer.
    HeaderDeadline(int port, std::chrono::milliseconds limit);
    ~HeaderDeadline();
    HeaderDeadline(const HeaderDeadline&) = delete;
    HeaderDeadline& operator=(const HeaderDeadline&) = delete;

    // The connection from `peer_port` sent a whole head: it is served, and
    // no longer late, until answered() (never, for an answer that streams).
    void head_done(int peer_port);
    // The connection's answer is on its way: its next head's time starts.
    void answered(int peer_port);

    static constexpr std::chrono::milliseconds kLimit{5000};

private:
    struct Connection {
        unsigned long inode = 0;  // tells a connection from a later one on the same port
        std::chrono::steady_clock::time_point since;  // when its head's time started
        std::chrono::steady_clock::time_point noted = std::chrono::steady_clock::now();
        bool served = false;
        bool closed = false;
    };

    void watch();
    void look();

    const int port_;
    const std::chrono::milliseconds limit_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<int, Connection> connections_;  // by the peer's port
    std::thread watcher_;
};

}  // namespace orvane_studio

// The blocking pool: runs long jobs (asynchronous command bodies) on worker
// threads, starting another worker whenever every worker is busy, so no job
// waits for another to end. A worker idle for a while ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace orvane_studio {

class BlockingPool {
public:
    using Job = std::function<void()>;

    explicit BlockingPool(std::chrono::milliseconds keep_idle = std::chrono::seconds(10));
    // Waits for the queued and running jobs, then for the workers to end.
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Runs `job` on a worker. False when no worker could be started and none
    // is free: the job is then dropped (what it holds is released here).
    bool spawn(Job job);
    // Workers alive now.
    std::size_t workers() const;

private:
    void work();

    const std::chrono::milliseconds keep_idle_;
    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::condition_variable ended_;
    std::deque<Job> jobs_;
    std::size_t workers_ = 0;
    std::size_t idle_ = 0;
    bool closing_ = false;
};

}  // namespace orvane_studio

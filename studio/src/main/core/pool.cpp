/*
 * Runs jobs on detached threads, started when too few workers are idle and ended after keep_idle_
 * without work; one mutex guards the queue and the counts.
 */
#include "studio/src/main/core/pool.h"

#include <system_error>
#include <thread>

namespace orvane_studio {

BlockingPool::BlockingPool(std::chrono::milliseconds keep_idle) : keep_idle_(keep_idle) {}

BlockingPool::~BlockingPool() {
    std::unique_lock<std::mutex> guard(lock_);
    closing_ = true;
    ready_.notify_all();
    // Workers empty the queue before they look at closing_, so this waits for queued jobs as well
    // as running ones.
    ended_.wait(guard, [&] { return workers_ == 0; });
}

bool BlockingPool::spawn(Job job) {
    std::unique_lock<std::mutex> guard(lock_);
    jobs_.push_back(std::move(job));
    // A notified worker counts as idle until it wakes, so the whole queue is compared: with one
    // idle worker and one job already waiting, the new job makes two and gets its own thread.
    if (idle_ >= jobs_.size()) {
        ready_.notify_one();
        return true;
    }
    ++workers_;
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error&) {
        --workers_;
        if (idle_ > 0) {
            ready_.notify_one();
            return true;
        }
        // The lock was held throughout, so the last job is the one just added.
        Job dropped = std::move(jobs_.back());
        jobs_.pop_back();
        guard.unlock();
        return false;
    }
    return true;
}

std::size_t BlockingPool::workers() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return workers_;
}

void BlockingPool::work() {
    std::unique_lock<std::mutex> guard(lock_);
    while (true) {
        if (jobs_.empty()) {
            if (closing_) break;
            ++idle_;
            const bool woken =
                ready_.wait_for(guard, keep_idle_, [&] { return closing_ || !jobs_.empty(); });
            --idle_;
            if (!woken) break;
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        job = nullptr;
        guard.lock();
    }
    --workers_;
    // Notified under the lock, so the destructor cannot finish and destroy ended_ during the call.
    ended_.notify_all();
}

}  // namespace orvane_studio

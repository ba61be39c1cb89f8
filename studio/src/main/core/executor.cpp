/*
 * Moves jobs from a locked queue to the loop's thread, either through run() or through attach()
 * and run_ready() under a toolkit's loop. Jobs are called outside the lock, so they may post more
 * jobs or stop the loop. Nothing clears stopped_, so a stopped executor stays stopped.
 */
#include "studio/src/main/core/executor.h"

namespace orvane_studio {

void Executor::post(Job job) {
    std::function<void()> wake;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (stopped_) return;
        jobs_.push_back(std::move(job));
        // Copied so that it is called without the lock, which it may need itself.
        wake = wake_;
    }
    ready_.notify_one();
    if (wake) wake();
}

void Executor::attach(std::function<void()> wake) {
    const std::lock_guard<std::mutex> guard(lock_);
    loop_ = std::this_thread::get_id();
    wake_ = std::move(wake);
}

void Executor::run_ready() {
    std::unique_lock<std::mutex> guard(lock_);
    std::deque<Job> ready;
    // Takes the whole queue at once; a job posted meanwhile waits for the next call.
    if (!stopped_) ready.swap(jobs_);
    guard.unlock();
    for (Job& job : ready) {
        job();
        job = nullptr;
    }
}

void Executor::run() {
    std::unique_lock<std::mutex> guard(lock_);
    loop_ = std::this_thread::get_id();
    while (true) {
        ready_.wait(guard, [&] { return stopped_ || !jobs_.empty(); });
        if (stopped_) break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        job = nullptr;  // what the job held goes before the next one runs
        guard.lock();
    }
    std::deque<Job> dropped;
    // The jobs are destroyed after the unlock, because destructors of what they captured may run
    // code that posts again.
    dropped.swap(jobs_);
    loop_ = {};
    guard.unlock();
}

void Executor::stop() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
    }
    ready_.notify_all();
}

bool Executor::on_loop() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return loop_ == std::this_thread::get_id();
}

}  // namespace orvane_studio

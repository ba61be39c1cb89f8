// The event loop: runs posted jobs one at a time, in the order they were
// posted, on the thread that calls run(). Synchronous command bodies run here
// and rely on that order instead of locks.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane_studio {

class Executor {
public:
    using Job = std::function<void()>;

    // Queues `job` from any thread. Jobs posted after stop() never run.
    void post(Job job);
    // Runs jobs until stop(); the jobs queued at that point are dropped.
    void run();
    // Ends run() after the job in progress; callable from any thread, also a job.
    void stop();
    // Whether the caller is the thread inside run().
    bool on_loop() const;

    // For a toolkit's own event loop instead of run(): the calling thread
    // becomes the loop's thread, and `wake` is called after every post, from
    // the posting thread, so that the toolkit calls run_ready() soon.
    void attach(std::function<void()> wake);
    // On the attached thread: runs the jobs queued now, in order.
    void run_ready();

private:
    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    bool stopped_ = false;
    std::thread::id loop_;
    std::function<void()> wake_;
};

}  // namespace orvane_studio

// An unbounded channel between threads: any number of senders, one receiver.
// A receive tells a closed channel (every sender gone, nothing left) from a
// message; a send tells whether the receiver is still there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orvane_studio::audio {

template <typename T>
class Channel {
    struct State {
        std::mutex lock;
        std::condition_variable arrived;
        std::deque<T> queue;
        int senders = 0;
        bool receiver = true;
    };

public:
    class Sender {
    public:
        Sender() = default;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { join(); }
        Sender(const Sender& other) : state_(other.state_) { join(); }
        Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
        Sender& operator=(Sender other) noexcept {
            std::swap(state_, other.state_);
            return *this;
        }
        ~Sender() { leave(); }

        // False when the receiver is gone (or this sender was moved from).
        bool send(T message) {
            if (!state_) return false;
            {
                const std::lock_guard<std::mutex> hold(state_->lock);
                if (!state_->receiver) return false;
                state_->queue.push_back(std::move(message));
            }
            state_->arrived.notify_one();
            return true;
        }

    private:
        void join() {
            if (!state_) return;
            const std::lock_guard<std::mutex> hold(state_->lock);
            ++state_->senders;
        }
        void leave() {
            if (!state_) return;
            {
                const std::lock_guard<std::mutex> hold(state_->lock);
                --state_->senders;
            }
            state_->arrived.notify_all();
            state_.reset();
        }

        std::shared_ptr<State> state_;
    };

    class Receiver {
    public:
        Receiver() = default;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&& other) noexcept {
            close();
            state_ = std::move(other.state_);
            return *this;
        }
        ~Receiver() { close(); }

        // The next message; none once every sender is gone and the queue is empty.
        std::optional<T> receive() {
            std::unique_lock<std::mutex> hold(state_->lock);
            state_->arrived.wait(hold,
                                 [&] { return !state_->queue.empty() || state_->senders == 0; });
            return take(hold);
        }

        enum class Status { message, closed, timed_out };
        // Waits at most `timeout` for the next message.
        Status receive_for(std::chrono::milliseconds timeout, std::optional<T>& out) {
            std::unique_lock<std::mutex> hold(state_->lock);
            const bool ready = state_->arrived.wait_for(
                hold, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
            if (!ready) return Status::timed_out;
            out = take(hold);
            return out ? Status::message : Status::closed;
        }

    private:
        std::optional<T> take(std::unique_lock<std::mutex>&) {
            if (state_->queue.empty()) return std::nullopt;
            std::optional<T> message(std::move(state_->queue.front()));
            state_->queue.pop_front();
            return message;
        }
        // Later sends fail; messages still queued are dropped with the receiver.
        void close() {
            if (!state_) return;
            std::deque<T> dropped;
            {
                const std::lock_guard<std::mutex> hold(state_->lock);
                state_->receiver = false;
                dropped.swap(state_->queue);
            }
            state_.reset();
        }

        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace orvane_studio::audio

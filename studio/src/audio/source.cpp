#include "studio/src/audio/source.h"

#include <atomic>
#include <utility>

namespace orvane_studio::audio {

void SourceSlot::replace(std::shared_ptr<const Source> source) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        current_.swap(source);
    }
    // `source` now holds the replaced one; a render call may still share it.
    if (source) {
        const std::lock_guard<std::mutex> hold(retired_lock_);
        retired_.push_back(std::move(source));
    }
    collect();
}

std::shared_ptr<const Source> SourceSlot::share() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return current_;
}

void SourceSlot::collect() {
    std::vector<std::shared_ptr<const Source>> unused;
    {
        const std::lock_guard<std::mutex> hold(retired_lock_);
        for (auto it = retired_.begin(); it != retired_.end();) {
            // Once replaced, a source gains no new holders: a count of one is
            // final. The fence pairs with the release in the render side's
            // drop of its share, so its last reads happen before the free.
            if (it->use_count() == 1) {
                std::atomic_thread_fence(std::memory_order_acquire);
                unused.push_back(std::move(*it));
                it = retired_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // `unused` frees the samples here, outside both locks.
}

std::size_t SourceSlot::retired() const {
    const std::lock_guard<std::mutex> hold(retired_lock_);
    return retired_.size();
}

std::shared_ptr<const Source> SourceSlot::try_share() const {
    std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
    if (!hold.owns_lock()) return nullptr;
    return current_;
}

}  // namespace orvane_studio::audio

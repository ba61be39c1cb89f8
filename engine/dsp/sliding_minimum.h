// The minimum of the last `window` values pushed, by a monotonic deque: each value
// enters and leaves the deque once, so a push costs O(1) amortised instead of a
// scan of the whole window. Values not yet pushed count as +infinity, so a caller
// whose history starts as a ring of some initial value v gets min(result, v).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::dsp {

class SlidingMinimum {
public:
    // Sizes the deque (allocates; call outside the audio thread) and empties it.
    void prepare(int window) {
        window_ = window > 0 ? window : 1;
        entries_.assign(static_cast<std::size_t>(window_), Entry{});
        reset();
    }

    // The memory `prepare` allocates per place of the window.
    static constexpr std::size_t bytesPerPlace() { return sizeof(Entry); }

    // Forgets every value pushed; the storage stays.
    void reset() {
        head_ = 0;
        count_ = 0;
        stamp_ = 0;
    }

    // Pushes a value and returns the minimum of the last `window` values pushed.
    float push(float value) {
        // Older entries that are not smaller can never be the minimum again.
        while (count_ > 0 && entries_[slot(count_ - 1)].value >= value) --count_;
        // The oldest entry leaves once it falls out of the window.
        if (count_ > 0 && entries_[head_].stamp + static_cast<uint64_t>(window_) <= stamp_) {
            head_ = next(head_);
            --count_;
        }
        entries_[slot(count_)] = Entry{value, stamp_};
        ++count_;
        ++stamp_;
        return entries_[head_].value;
    }

private:
    struct Entry {
        float value = 0.0f;
        uint64_t stamp = 0;
    };

    std::size_t slot(int offset) const {
        std::size_t s = head_ + static_cast<std::size_t>(offset);
        return s >= entries_.size() ? s - entries_.size() : s;
    }
    std::size_t next(std::size_t s) const { return s + 1 == entries_.size() ? 0 : s + 1; }

    std::vector<Entry> entries_;
    int window_ = 1;
    std::size_t head_ = 0;
    int count_ = 0;
    uint64_t stamp_ = 0;
};

}  // namespace orvane::dsp

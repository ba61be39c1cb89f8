// The keys held in the synth's mono and legato modes, oldest first; the newest is the
// one that sounds. A 17th key drops the oldest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane::modules::synth {

class HeldNotes {
public:
    static constexpr int kCapacity = 16;

    // Removes `note` if it is held (the newer keys move down one); true if it was.
    bool remove(int note) {
        for (int i = 0; i < count_; ++i) {
            if (notes_[static_cast<size_t>(i)] != note) continue;
            for (int k = i + 1; k < count_; ++k)
                notes_[static_cast<size_t>(k - 1)] = notes_[static_cast<size_t>(k)];
            --count_;
            return true;
        }
        return false;
    }

    // Puts `note` on top; a key already held moves to the top, and a full stack drops its
    // oldest key first.
    void press(int note) {
        if (!remove(note) && count_ == kCapacity) {
            for (int k = 1; k < count_; ++k)
                notes_[static_cast<size_t>(k - 1)] = notes_[static_cast<size_t>(k)];
            --count_;
        }
        notes_[static_cast<size_t>(count_++)] = note;
    }

    int count() const { return count_; }
    // The newest key; only when count() > 0.
    int top() const { return notes_[static_cast<size_t>(count_ - 1)]; }
    void clear() { count_ = 0; }

private:
    std::array<int32_t, kCapacity> notes_{};
    int count_ = 0;
};

}  // namespace orvane::modules::synth

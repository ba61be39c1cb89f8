// The note events that reach a synth during one block, kept in arrival order until its
// process call renders them at their offsets.
//
// At most 64 events wait per block; later note-ons are dropped. Note-offs are never
// dropped: past the 64 they wait in a list of their own (one entry per note, which a
// second note-off of the same note would not change) and take effect after the queued
// events, so that a pedal released over many held notes ends every one of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane::modules::synth {

struct QueuedNote {
    int32_t offset = 0;
    int32_t note = 0;
    float velocity = 0.0f;  // below 0 for a note-off
};

class NoteQueue {
public:
    static constexpr int kCapacity = 64;
    static constexpr int kLateOffs = 128;

    void noteOn(int note, float velocity, int offset) {
        if (length_ < kCapacity) events_[static_cast<size_t>(length_++)] = {offset, note, velocity};
    }

    void noteOff(int note, int offset) {
        if (length_ < kCapacity) {
            events_[static_cast<size_t>(length_++)] = {offset, note, -1.0f};
            return;
        }
        for (int i = 0; i < lateLength_; ++i)
            if (lateOffs_[static_cast<size_t>(i)].note == note) return;
        if (lateLength_ < kLateOffs)
            lateOffs_[static_cast<size_t>(lateLength_++)] = {offset, note, -1.0f};
    }

    // Calls apply(event) for every waiting event in arrival order, the note-offs kept
    // past the queue last.
    template <class Apply>
    void forEach(Apply&& apply) const {
        for (int i = 0; i < length_; ++i) apply(events_[static_cast<size_t>(i)]);
        for (int i = 0; i < lateLength_; ++i) apply(lateOffs_[static_cast<size_t>(i)]);
    }

    int size() const { return length_ + lateLength_; }

    void clear() {
        length_ = 0;
        lateLength_ = 0;
    }

private:
    std::array<QueuedNote, kCapacity> events_{};
    int length_ = 0;
    std::array<QueuedNote, kLateOffs> lateOffs_{};
    int lateLength_ = 0;
};

}  // namespace orvane::modules::synth

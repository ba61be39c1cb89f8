// The main thread's way into the edit ring. A flood of edits (a studio that
// never pauses, a host that drains late) must not leave the host with an
// open gesture or an old value, so:
// - a gesture begins only when the ring has room for its end too, and the
//   ends of all open gestures always find a slot;
// - a value that finds no room waits, the latest per parameter, and goes out
//   with `retry` before its gesture's end;
// - gestures of one parameter nest (the GUI and the studio at once): the host
//   sees the first begin and the last end.
// Main thread only; the ring's consumer is `process` or the params flush.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/params/edit_ring.h"

namespace orvane::plugin {

class EditQueue {
public:
    explicit EditQueue(EditRing& ring) : ring_(ring) {}

    // An edit of parameter `index`, whose CLAP id `clapId` goes with it.
    // True when the edit went into the ring (or, for an end, is settled).
    bool push(const ParamEdit& edit);
    // Pushes the values that waited for room, each followed by its
    // gesture's end when that came meanwhile. True when nothing waits now.
    bool retry();
    // Values waiting for room.
    std::size_t waiting() const { return late_.size(); }
    // Whether a gesture of parameter `index` is open.
    bool open(int index) const;

private:
    struct Gesture {
        std::int32_t index;
        int depth;     // begins not yet ended
        bool sent;     // its begin went to the host: its end must follow
        bool closing;  // ended, its end waits behind a late value
    };
    Gesture* gesture(int index);
    ParamEdit* late(int index);
    // Slots kept free for the ends of the gestures whose begin was sent.
    std::uint32_t reserved() const;
    // Forgets the gesture, sending its end when its begin was sent.
    void closeGesture(int index, std::uint32_t clapId);

    EditRing& ring_;
    std::vector<Gesture> gestures_;
    std::vector<ParamEdit> late_;  // values waiting for room, one per parameter
};

}  // namespace orvane::plugin

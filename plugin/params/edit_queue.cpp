/*
 * Decides for each edit whether it enters the ring now, waits, or is only counted. A `Gesture`
 * record follows a parameter from its first begin to its last end, and `late_` holds the values
 * that found no slot. `push` and `retry` both compare the free slots with `reserved`, so a value
 * cannot take the slot an end will need; `closeGesture` is what spends it. `push` does not move
 * waiting values, so `retry` has to be called again once the ring has been drained.
 */
#include "plugin/params/edit_queue.h"

#include <algorithm>

namespace orvane::plugin {

EditQueue::Gesture* EditQueue::gesture(int index) {
    for (Gesture& g : gestures_)
        if (g.index == index) return &g;
    return nullptr;
}

ParamEdit* EditQueue::late(int index) {
    for (ParamEdit& l : late_)
        if (l.index == index) return &l;
    return nullptr;
}

bool EditQueue::open(int index) const {
    return std::any_of(gestures_.begin(), gestures_.end(),
                       [index](const Gesture& g) { return g.index == index && !g.closing; });
}

std::uint32_t EditQueue::reserved() const {
    return static_cast<std::uint32_t>(
        std::count_if(gestures_.begin(), gestures_.end(), [](const Gesture& g) { return g.sent; }));
}

void EditQueue::closeGesture(int index, std::uint32_t clapId) {
    const Gesture* g = gesture(index);
    // A sent begin kept a slot for this end: the push cannot fail.
    if (g && g->sent) ring_.push({ParamEdit::GestureEnd, index, 0.0, clapId});
    gestures_.erase(std::remove_if(gestures_.begin(), gestures_.end(),
                                   [index](const Gesture& g) { return g.index == index; }),
                    gestures_.end());
}

bool EditQueue::push(const ParamEdit& edit) {
    switch (edit.kind) {
        case ParamEdit::GestureBegin: {
            if (Gesture* g = gesture(edit.index); g && !g->closing) {
                ++g->depth;
                return true;
            }
            if (Gesture* g = gesture(edit.index)) {
                // Begun again while the last end waits: the gesture goes on.
                g->closing = false;
                g->depth = 1;
                return true;
            }
            // Room for the begin and its end, beside the ends already kept.
            const bool room = ring_.freeSlots() >= reserved() + 2;
            // With 9 ends kept, 11 free slots are enough and 10 are not.
            if (room) ring_.push(edit);
            // Recorded even without room, so that nested begins and the end are still matched;
            // with `sent` false, no end goes to the host.
            gestures_.push_back({edit.index, 1, room, false});
            return room;
        }
        case ParamEdit::Value: {
            // While a value waits, a newer one must not go straight to the ring: `retry` would
            // then send the older one after it.
            if (ParamEdit* l = late(edit.index)) {
                *l = edit;  // the latest value wins
                return false;
            }
            if (ring_.freeSlots() >= reserved() + 1 && ring_.push(edit)) return true;
            late_.push_back(edit);
            return false;
        }
        case ParamEdit::GestureEnd: {
            Gesture* g = gesture(edit.index);
            if (!g || g->closing) return true;  // no gesture of that parameter is open
            if (--g->depth > 0) return true;
            // A gesture whose begin was not sent has no end to hold back, so it closes at once.
            if (g->sent && late(edit.index)) {
                g->closing = true;  // after the late value
                return true;
            }
            closeGesture(edit.index, edit.clapId);
            return true;
        }
        default:
            return false;
    }
}

bool EditQueue::retry() {
    for (auto it = late_.begin(); it != late_.end();) {
        if (ring_.freeSlots() < reserved() + 1) break;
        // Copied, since the erase below removes the entry while its index and id are still needed.
        const ParamEdit sent = *it;
        ring_.push(sent);
        it = late_.erase(it);
        if (Gesture* g = gesture(sent.index); g && g->closing)
            closeGesture(sent.index, sent.clapId);
    }
    return late_.empty();
}

}  // namespace orvane::plugin

#include "studio/src/loops/sequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane_studio::phrases {
namespace {

// Frames from the block start to beat `u`, truncated and kept inside the block.
std::int32_t offset_of(double u, double start, double samplesPerBeat, int frames) {
    const double v = (u - start) * samplesPerBeat;
    std::int32_t o = 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        o = std::numeric_limits<std::int32_t>::max();
    else if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        o = std::numeric_limits<std::int32_t>::min();
    else if (!std::isnan(v))
        o = static_cast<std::int32_t>(v);
    return std::clamp(o, 0, std::max(frames - 1, 0));
}

// Stable insertion sort by offset, a note off before any other event at the same offset.
// Blocks hold a handful of events, and unlike std::stable_sort this never allocates.
void sort_events(std::vector<orvane::NoteEvent>& events) {
    const auto before = [](const orvane::NoteEvent& a, const orvane::NoteEvent& b) {
        if (a.offset != b.offset) return a.offset < b.offset;
        return a.type == Sequencer::kNoteOff && b.type != Sequencer::kNoteOff;
    };
    for (std::size_t i = 1; i < events.size(); ++i) {
        const orvane::NoteEvent e = events[i];
        std::size_t j = i;
        for (; j > 0 && before(e, events[j - 1]); --j) events[j] = events[j - 1];
        events[j] = e;
    }
}

}  // namespace

Sequencer::Sequencer() { held_.reserve(64); }

void Sequencer::advance(const std::vector<Phrase>& phrases, bool active, std::size_t index,
                        int frames, double tempo, double rate,
                        std::vector<orvane::NoteEvent>& events) {
    events.clear();
    double start = position_;
    const bool change = active ? !(active_ && index_ == index) : active_;
    if (!active && !change) return;
    if (change) {
        for (const std::int32_t key : held_) events.push_back({kNoteOff, 0, key, 0.0f});
        held_.clear();
        active_ = active;
        index_ = index;
        position_ = 0.0;
        start = 0.0;
    }
    if (!active || index >= phrases.size()) return;

    const Phrase& phrase = phrases[index];
    const double samplesPerBeat = rate * 60.0 / std::fmin(std::fmax(tempo, 20.0), 300.0);
    const double end = frames / samplesPerBeat + start;
    for (const Note& note : phrase.notes)
        for (const int k : {-1, 0, 1}) {
            // k = -1 ends a note begun before the seam; k = 1 starts the head of the
            // phrase in a block that crosses the seam.
            const double t = phrase.length * k + note.start;
            if (k >= 0 && start <= t && t < end) {
                events.push_back({kNoteOn, offset_of(t, start, samplesPerBeat, frames), note.key,
                                  note.velocity});
                held_.push_back(note.key);
            }
            const double off = t + note.length;
            if (start <= off && off < end) {
                const auto found = std::find(held_.begin(), held_.end(), note.key);
                if (found == held_.end()) continue;
                events.push_back(
                    {kNoteOff, offset_of(off, start, samplesPerBeat, frames), note.key, 0.0f});
                *found = held_.back();
                held_.pop_back();
            }
        }
    sort_events(events);
    position_ = end >= phrase.length ? end - phrase.length : end;
}

}  // namespace orvane_studio::phrases

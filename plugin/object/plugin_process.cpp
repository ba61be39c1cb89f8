// The audio thread's side of the plug-in: host blocks split into engine runs
// at event times, CLAP and MIDI events turned into note events and parameter
// values, and the edit ring drained into the host's output events. Nothing
// here allocates or locks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/clap/note_events.h"
#include "plugin/object/plugin.h"

namespace orvane::plugin {
namespace {

// Channel pointers of one host buffer advanced to a run's start. Only the
// first `count` pointers are ever set or read.
struct Channels {
    float* const* data = nullptr;  // the host's channel list, may be null
    std::uint32_t count = 0;
    bool given = false;  // the host gave the buffer
    // Left unset on construction; take() and then point() must run before the entries below
    // `count` are read.
    float* at[Plugin::kMaxChannels];

    // Channels beyond kMaxChannels are left out, which keeps point() within the array.
    void take(const ClapAudioBuffer& buffer) {
        given = true;
        data = buffer.data32;
        count = std::min(buffer.channelCount, Plugin::kMaxChannels);
    }
    // Always counts from the host's base pointers, so calling it again for a later run does not
    // add up offsets. A missing channel stays null instead of becoming null plus an offset.
    void point(std::uint32_t start) {
        for (std::uint32_t c = 0; c < count; ++c) {
            float* base = data ? data[c] : nullptr;
            at[c] = base ? base + start : nullptr;
        }
    }
};

}  // namespace

void Plugin::handleEvent(const ClapEventHeader& event) {
    if (event.spaceId != kClapCoreEventSpace || event.type > kClapMidi) return;
    if (event.type == kClapParamValue) {
        // The size is checked before the cast, so a truncated event is never read past its end.
        if (event.size < sizeof(ClapEventParamValue)) return;
        const auto& param = reinterpret_cast<const ClapEventParamValue&>(event);
        params_.set(params_.indexOf(param.paramId), param.value);
        return;
    }
    // Further note events of one run are dropped once the buffer is full.
    if (noteCount_ < static_cast<std::uint64_t>(kMaxNotes) &&
        noteEventOf(event, notes_[noteCount_]))
        ++noteCount_;
}

void Plugin::drainEdits(const ClapOutputEvents& out) {
    edits_.drain([&](const ParamEdit& edit) {
        // Edits without a valid id are taken off the ring but not sent.
        if (edit.clapId == kClapInvalidId || !out.tryPush) return;
        const std::uint32_t id = edit.clapId;
        if (edit.kind == ParamEdit::Value) {
            ClapEventParamValue event{};
            event.header = {sizeof(ClapEventParamValue), 0, kClapCoreEventSpace, kClapParamValue,
                            0};
            event.paramId = id;
            event.cookie = nullptr;
            // In CLAP, -1 in these four fields is a wildcard: the value applies to the whole
            // parameter, not to a single note.
            event.noteId = -1;
            event.portIndex = -1;
            event.channel = -1;
            event.key = -1;
            event.value = edit.value;
            out.tryPush(&out, &event.header);
        } else {
            ClapEventParamGesture event{};
            const std::uint16_t type = edit.kind == ParamEdit::GestureBegin ? kClapParamGestureBegin
                                                                            : kClapParamGestureEnd;
            event.header = {sizeof(ClapEventParamGesture), 0, kClapCoreEventSpace, type, 0};
            event.paramId = id;
            out.tryPush(&out, &event.header);
        }
    });
}

std::int32_t Plugin::process(const ClapProcess& block) {
    // Edits go out before the engine runs; drainEdits() stamps them with time 0, the start of the
    // block.
    if (block.outEvents) drainEdits(*block.outEvents);

    if (const ClapEventTransport* transport = block.transport) {
        if (transport->flags & kClapTransportHasTempo) engine_.setTempo(transport->tempo);
        if (transport->flags & kClapTransportHasBeatsTimeline)
            engine_.setTransport(
                (transport->flags & kClapTransportIsPlaying) != 0,
                static_cast<double>(transport->songPosBeats) / kClapBeatTimeFactor);
    }

    Channels input, sidechain, output;
    if (!product_.instrument && block.audioInputsCount > 0 && block.audioInputs)
        input.take(block.audioInputs[0]);
    // An instrument has no main input, so its sidechain is the first buffer; an effect's is the
    // second.
    const std::uint32_t sidechainIndex = product_.instrument ? 0 : 1;
    if (product_.hasSidechain && block.audioInputs && block.audioInputsCount > sidechainIndex)
        sidechain.take(block.audioInputs[sidechainIndex]);
    if (block.audioOutputsCount > 0 && block.audioOutputs) output.take(block.audioOutputs[0]);

    const ClapInputEvents* in = block.inEvents;
    const std::uint32_t eventCount = in && in->size && in->get ? in->size(in) : 0;
    // Each event's header is fetched once: `next` is event e's, or none past the list.
    auto eventAt = [&](std::uint32_t e) { return e < eventCount ? in->get(in, e) : nullptr; };

    const std::uint32_t frames = block.framesCount;
    std::uint32_t e = 0;
    const ClapEventHeader* next = eventAt(0);
    std::uint32_t start = 0;
    // With 64 frames and events at 0, 10 and 10, the first event is handled, frames 0 to 9 run,
    // both events at 10 are handled, and frames 10 to 63 run.
    while (start < frames) {
        for (; e < eventCount; next = eventAt(++e)) {
            if (next && next->time > start) break;
            if (next) handleEvent(*next);
        }
        // The loop above stops early only on a non-null event, so `next` can be read here. A run
        // has at least one frame, so the outer loop ends, and an event timed past the block cannot
        // stretch the run beyond it.
        const std::uint32_t end =
            e < eventCount ? std::min(std::max(next->time, start + 1), frames) : frames;
        input.point(start);
        sidechain.point(start);
        output.point(start);
        engine_.process(
            input.at, static_cast<int>(input.count), output.at, static_cast<int>(output.count),
            static_cast<int>(end - start), notes_.data(), static_cast<int>(noteCount_),
            sidechain.given ? sidechain.at : nullptr, static_cast<int>(sidechain.count));
        // The notes were given to this run; keeping the count would play them again in the next
        // one.
        noteCount_ = 0;
        start = end;
    }
    // Reached by events timed at or after the block's end, and by all events when the block has no
    // frames. Their parameter values still take effect, but notes collected here are dropped.
    for (; e < eventCount; next = eventAt(++e))
        if (next) handleEvent(*next);
    noteCount_ = 0;
    return kClapProcessContinue;
}

// ---- ports ----

std::uint32_t Plugin::audioPortCount(bool isInput) const {
    if (!isInput) return 1;
    return (product_.instrument ? 0u : 1u) + (product_.hasSidechain ? 1u : 0u);
}

bool Plugin::audioPortInfo(std::uint32_t index, bool isInput, ClapAudioPortInfo& info) const {
    if (index >= audioPortCount(isInput)) return false;
    std::memset(&info, 0, sizeof info);
    const char* name = "Output";
    info.id = 1;
    info.flags = kClapAudioPortIsMain;
    if (isInput) {
        // The sidechain is the last input. For an instrument with one, index 0 is the sidechain;
        // for an effect without one, index 0 is last too, but hasSidechain keeps it the main
        // input.
        const bool isSidechain = index == audioPortCount(true) - 1 && product_.hasSidechain;
        name = isSidechain ? "Sidechain" : "Input";
        info.id = isSidechain ? 2 : 0;
        info.flags = isSidechain ? 0 : kClapAudioPortIsMain;
    }
    // Copying one byte less than the size leaves the final zero from memset() in place, so the
    // name stays terminated.
    std::strncpy(info.name, name, sizeof info.name - 1);
    info.channelCount = 2;
    info.portType = clap_id::kPortStereo;
    info.inPlacePair = kClapInvalidId;
    return true;
}

std::uint32_t Plugin::notePortCount(bool isInput) const { return isInput ? 1 : 0; }

bool Plugin::notePortInfo(std::uint32_t index, bool isInput, ClapNotePortInfo& info) const {
    if (!isInput || index != 0) return false;
    std::memset(&info, 0, sizeof info);
    info.id = 0;
    info.supportedDialects = kClapNoteDialectClap | kClapNoteDialectMidi;
    info.preferredDialect = kClapNoteDialectClap;
    std::strncpy(info.name, "Notes", sizeof info.name - 1);
    return true;
}

std::uint32_t Plugin::latency() const {
    // A negative latency becomes 0 before the cast, which would otherwise turn -1 into 4294967295.
    return static_cast<std::uint32_t>(std::max(0, engine_.latency()));
}

}  // namespace orvane::plugin

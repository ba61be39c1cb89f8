// The render callback of an output stream: runs the live engine in blocks of
// at most 256 frames over the looped preview source, the sidechain source and
// the phrase notes, and writes the result to the device's interleaved buffer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "studio/src/audio/shared.h"
#include "studio/src/loops/phrases.h"
#include "studio/src/loops/sequencer.h"

namespace orvane_studio::audio {

// Most frames handed to the engine at once.
inline constexpr int kRenderBlock = 256;

// Owned by the render callback of one output stream.
struct RenderState {
    RenderState(std::shared_ptr<Shared> shared, std::uint16_t channels, float rate);

    phrases::Sequencer sequencer;
    std::vector<phrases::Phrase> phrases;   // built when the stream opens
    std::vector<orvane::NoteEvent> events;  // this block's phrase notes; room for 256
    std::shared_ptr<Shared> shared;
    std::uint16_t channels;
    float rate;
    // Set by the stream's error callback: from then on the callback only
    // writes silence; the engine and the transport stand still.
    std::atomic<bool> failed{false};
};

// Fills `buffer`, `length` interleaved samples for `channels` channels at
// `rate`. Samples past the last whole frame are left as they are; after the
// stream failed every sample is silence. Never waits, allocates or frees.
void render(Shared& shared, RenderState& state, float* buffer, std::size_t length,
            std::uint16_t channels, float rate);

}  // namespace orvane_studio::audio

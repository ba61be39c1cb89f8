/*
 * Fills one device buffer per call of render(), working through it in blocks. For each block the
 * sequencer supplies notes, the looped sources supply input and sidechain, the engine or a plain
 * copy makes the output, and peaks are raised before the volume is applied and the samples are
 * interleaved. Loop positions and the beat count live in Shared as atomics and carry the transport
 * from one block and one buffer to the next.
 */
#include "studio/src/audio/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orvane_studio::audio {
namespace {

using Block = std::array<float, kRenderBlock>;

// Copies `n` frames of `source` into `left` and `right` from `position`,
// looping, and stores the position after them; zeroes the frames when there is
// nothing to play. A source without frames counts as absent.
void readLooped(const Source* source, bool feed, std::atomic<std::size_t>& position, Block& left,
                Block& right, int n) {
    // The shorter channel sets the loop length, so one index is in range for both.
    const std::size_t length = source ? std::min(source->left.size(), source->right.size()) : 0;
    // The position is left alone here, so a loop that is not fed does not move on.
    if (!feed || length == 0) {
        std::fill_n(left.begin(), n, 0.0f);
        std::fill_n(right.begin(), n, 0.0f);
        return;
    }
    // The stored position may come from a longer source: 1000 in a source of 300 frames starts at
    // 100.
    std::size_t p = position.load(std::memory_order_relaxed) % length;
    for (int i = 0; i < n; ++i) {
        left[i] = source->left[p];
        right[i] = source->right[p];
        if (++p == length) p = 0;
    }
    position.store(p, std::memory_order_relaxed);
}

// The largest magnitude of the first `n` samples; samples that are not finite
// count as silence.
float peakOf(const Block& samples, int n) {
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(samples[i])) m = std::max(m, std::fabs(samples[i]));
    return m;
}

// A sample as the device receives it: a non-finite one becomes silence before
// the gain, and the result stays within -1..1.
float deviceSample(float s, float volume) {
    if (!std::isfinite(s)) s = 0.0f;
    // A sample of 0.8 at volume 1.5 gives 1.2 and is cut to 1.
    return std::clamp(s * volume, -1.0f, 1.0f);
}

}  // namespace

RenderState::RenderState(std::shared_ptr<Shared> shared, std::uint16_t channels, float rate)
    : phrases(phrases::all()), shared(std::move(shared)), channels(channels), rate(rate) {
    // Room is made here so that collecting a block's notes in the callback need not allocate up to
    // this number.
    events.reserve(OV_MAX_BLOCK_EVENTS);
}

void render(Shared& shared, RenderState& state, float* buffer, std::size_t length,
            std::uint16_t channels, float rate) {
    if (state.failed.load(std::memory_order_relaxed)) {
        std::fill_n(buffer, length, 0.0f);
        return;
    }
    ov_engine* const engine = shared.engine;
    const bool isInstrument = ov_engine_is_instrument(engine);
    // The settings are read once ahead of the loop, so a change made meanwhile is heard from the
    // next buffer on, not between two blocks.
    const std::size_t phrase = shared.phrase.load(std::memory_order_relaxed);
    const double tempo = shared.tempo.load(std::memory_order_relaxed);
    // Holding a share keeps the source alive for the whole buffer even if another one is set
    // meanwhile; a null one plays as silence.
    const std::shared_ptr<const Source> source = shared.source.try_share();
    const bool playing = shared.playing.load(std::memory_order_relaxed);
    const bool bypass = shared.bypass.load(std::memory_order_relaxed);
    const float volume = shared.volume.load(std::memory_order_relaxed);

    Block inL{}, inR{}, scL{}, scR{}, outL{}, outR{};

    std::shared_ptr<const Source> sidechain;
    if (shared.sidechain.load(std::memory_order_relaxed) && ov_engine_has_sidechain(engine))
        sidechain = shared.sidechain_source.try_share();

    // The division below needs at least one channel.
    if (channels == 0) return;
    const std::size_t frames = length / channels;
    const bool active = playing && isInstrument && phrase < state.phrases.size();
    // Bypass applies to effects only. An instrument gets silent input, so copying input to output
    // would mute it.
    const bool process = !bypass || isInstrument;
    const bool feed = playing && !isInstrument;

    std::array<ov_event, OV_MAX_BLOCK_EVENTS> events;
    const float* inputs[2] = {inL.data(), inR.data()};
    const float* sidechains[2] = {scL.data(), scR.data()};
    float* outputs[2] = {outL.data(), outR.data()};

    for (std::size_t offset = 0; offset < frames;) {
        // A buffer of 600 frames is done in blocks of 256, 256 and 88.
        const int n = static_cast<int>(std::min<std::size_t>(kRenderBlock, frames - offset));

        state.sequencer.advance(state.phrases, active, phrase, n, tempo, rate, state.events);

        readLooped(source.get(), feed, shared.position, inL, inR, n);
        readLooped(sidechain.get(), playing, shared.sidechain_position, scL, scR, n);

        const double b = shared.beats.load(std::memory_order_relaxed);
        ov_engine_set_transport(engine, playing, b);
        // The engine is told the beat at the start of the block, and only then does the count move
        // on. At 120 beats per minute and a rate of 48000, 256 frames add 256 * 120 / 60 / 48000,
        // about 0.0107 beats.
        if (playing) shared.beats.store(b + ((n * tempo) / 60.0) / rate, std::memory_order_relaxed);

        if (process) {
            // Notes beyond the size of the fixed array are dropped for this block.
            const std::size_t count = std::min(state.events.size(), events.size());
            for (std::size_t i = 0; i < count; ++i) {
                const orvane::NoteEvent& e = state.events[i];
                events[i] = ov_event{e.type, e.offset, e.note, e.value};
            }
            ov_engine_process_sc(engine, inputs, 2, sidechains, 2, outputs, 2, n, events.data(),
                                 static_cast<int>(count));
        } else {
            std::copy_n(inL.begin(), n, outL.begin());
            std::copy_n(inR.begin(), n, outR.begin());
        }

        shared.raise_peak(Peak::input_left, peakOf(inL, n));
        shared.raise_peak(Peak::input_right, peakOf(inR, n));
        // Output peaks are taken before volume and clamping, so they do not follow the volume
        // setting and can exceed 1.
        shared.raise_peak(Peak::output_left, peakOf(outL, n));
        shared.raise_peak(Peak::output_right, peakOf(outR, n));

        float* frame = buffer + offset * channels;
        for (int i = 0; i < n; ++i, frame += channels) {
            const float l = deviceSample(outL[i], volume);
            const float r = deviceSample(outR[i], volume);
            if (channels == 1) {
                // The mean of two clamped samples stays within -1..1: 0.5 and 0.1 give 0.3.
                frame[0] = (l + r) * 0.5f;
            } else {
                frame[0] = l;
                frame[1] = r;
                // Only the first two channels carry sound; the others are zeroed, as the device
                // buffer may hold old data.
                std::fill(frame + 2, frame + channels, 0.0f);
            }
        }
        offset += static_cast<std::size_t>(n);
    }
}

}  // namespace orvane_studio::audio

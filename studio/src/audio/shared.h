// The state shared by the command side, the audio thread, the MIDI side and
// the render callback: the live engine, the preview sources and their read
// positions, the transport and the peak meters.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "studio/cabi/orvane_cabi.h"
#include "studio/src/audio/source.h"

namespace orvane_studio::audio {

// The phrase index that selects no phrase.
inline constexpr std::size_t kNoPhrase = static_cast<std::size_t>(-1);

// Peak meters, in this order.
enum Peak : std::size_t { input_left = 0, input_right = 1, output_left = 2, output_right = 3 };

struct Shared {
    // Takes ownership of `engine` (a fresh one when null).
    explicit Shared(ov_engine* engine = nullptr);
    // Destroys the engine, then the sources.
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    // Raises peak `which` to `value` when it is larger; never lowers it.
    void raise_peak(std::size_t which, float value);
    // Reads peak `which` and resets it to 0.0 in one step.
    float take_peak(std::size_t which);

    // Float bits; raised by the render callback, taken by the meters command.
    std::array<std::atomic<std::uint32_t>, 4> peaks{};
    SourceSlot source;
    std::atomic<std::size_t> position{0};
    std::atomic<std::size_t> phrase{0};  // the first phrase, "chords"
    std::atomic<double> tempo{104.0};
    SourceSlot sidechain_source;
    std::atomic<std::size_t> sidechain_position{0};
    std::atomic<double> beats{0.0};
    std::atomic<float> volume{1.0f};
    std::atomic<bool> playing{false};
    std::atomic<bool> bypass{false};
    std::atomic<bool> sidechain{true};
    // No output stream plays: the last one failed (its device or the sound
    // server went away), or none could be opened. The next start of playback
    // asks the audio thread to open the output again.
    std::atomic<bool> output_down{false};
    ov_engine* const engine;  // owned
};

}  // namespace orvane_studio::audio

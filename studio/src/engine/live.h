// The items of the application state through which the studio reaches its
// live engine, the one that plays on the audio output, and the loading of a
// project into it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "studio/src/audio/audio.h"
#include "studio/src/engine/values.h"

namespace orvane_studio {

// The error of every use of the live engine when audio did not start and left
// no text of its own.
inline constexpr const char* kAudioUnavailable = "audio unavailable";

struct EngineState {
    // The audio output with the live engine and its audio lock; none when
    // starting audio failed.
    std::unique_ptr<audio::Audio> audio;
    // Why starting audio failed.
    std::optional<std::string> audio_error;
    engine::MeterSlots meter_slots;

    // The text every use of the live engine fails with while there is no audio.
    std::string no_audio_error() const;
};

// Loads the project text of the folder into the live engine, under the audio
// lock, after emptying the meter-slot cache: none, or the engine's error text
// (the engine then keeps its project). Without audio nothing is loaded and the
// answer is the audio error.
std::optional<std::string> load_engine(EngineState& state, std::string_view folder,
                                       std::string_view json);

}  // namespace orvane_studio

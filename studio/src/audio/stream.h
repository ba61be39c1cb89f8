// Opening an output stream that runs the render callback, and the list of
// output devices.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "studio/src/audio/backend.h"
#include "studio/src/audio/shared.h"
#include "studio/src/records/records.h"

namespace orvane_studio::audio {

// The name shown for a device whose name cannot be read.
inline constexpr const char* kUnnamedDevice = "Audio output";

struct OpenStream {
    std::unique_ptr<Stream> stream;
    float rate = 0.0f;
    std::string device;  // the display name
};

// Opens and starts a stream on the device named `name` (byte for byte), or on
// the default output device. With `wanted_rate` the stream runs at that rate
// on the fewest channels, at least two when the device has them; without it
// the device's default configuration is used and the engine is prepared for
// its rate. Errors: "{name} is not connected", "no audio output device",
// "{display name} cannot play at {rate} Hz", "unsupported sample format {F}",
// or the output system's own text.
Result<OpenStream> open_stream(Backend& backend, const std::shared_ptr<Shared>& shared,
                               const std::optional<std::string>& name,
                               std::optional<std::uint32_t> wanted_rate);

// The default output device's name and the names of every device that can
// output, in the system's order.
AudioDevices output_devices(Backend& backend);

// Writes "[studio] audio error: " and `text` as one line to the standard error
// stream: the report of a failing stream. The same text again right after is
// not repeated (a stream that lost its server fails on every buffer).
void report_stream_error(const std::string& text);

}  // namespace orvane_studio::audio

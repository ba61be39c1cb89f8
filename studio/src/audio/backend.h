// The audio output system behind a seam: RtAudio on PulseAudio in the studio,
// a scripted fake in tests. It offers the default output device, the devices
// with their names, their output configurations, and 32-bit float output
// streams that play while they live.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane_studio::audio {

// A failure in the output system's own words.
struct Error {
    std::string text;
};

template <typename T>
using Result = std::variant<T, Error>;

enum class SampleFormat { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I8" .. "F64".
const char* format_name(SampleFormat format);

struct OutputConfig {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    SampleFormat format = SampleFormat::F32;
};

// Rates from `min_rate` to `max_rate`, both included.
struct ConfigRange {
    std::uint16_t channels = 0;
    std::uint32_t min_rate = 0;
    std::uint32_t max_rate = 0;
    SampleFormat format = SampleFormat::F32;
};

// Fills an interleaved buffer of `samples` 32-bit floats; runs on the
// system's audio thread.
using RenderCallback = std::function<void(float* buffer, std::size_t samples)>;
// Reports a failure of a running stream (a device that went away).
using StreamErrorCallback = std::function<void(const std::string& text)>;

// An output stream; dropping it stops and closes it.
class Stream {
public:
    virtual ~Stream() = default;
    virtual std::optional<Error> start() = 0;
};

class Device {
public:
    virtual ~Device() = default;

    // None when the name cannot be read.
    virtual std::optional<std::string> name() = 0;
    virtual bool can_output() = 0;
    virtual Result<OutputConfig> default_output_config() = 0;
    virtual Result<std::vector<ConfigRange>> output_config_ranges() = 0;
    virtual Result<std::unique_ptr<Stream>> build_output_stream(std::uint16_t channels,
                                                                std::uint32_t rate,
                                                                RenderCallback render,
                                                                StreamErrorCallback error) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // None when the system has no default output device.
    virtual std::shared_ptr<Device> default_output_device() = 0;
    // Every device, in the order the system lists them.
    virtual Result<std::vector<std::shared_ptr<Device>>> devices() = 0;
};

}  // namespace orvane_studio::audio

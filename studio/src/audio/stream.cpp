/*
 * Turns a device name and an optional rate into a running stream, and lists the devices that can
 * be named. `open_stream` finds the device, settles rate and channels, builds one `RenderState`
 * that the render and error callbacks share, and only then builds and starts the stream. Each step
 * that can fail returns its `Error` at once, so later steps can rely on the earlier results.
 * Stream failures after that arrive through the error callback, which marks the state and reports
 * the text.
 */
#include "studio/src/audio/stream.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "studio/src/audio/render.h"

namespace orvane_studio::audio {

const char* format_name(SampleFormat format) {
    switch (format) {
        case SampleFormat::I8:
            return "I8";
        case SampleFormat::I16:
            return "I16";
        case SampleFormat::I32:
            return "I32";
        case SampleFormat::I64:
            return "I64";
        case SampleFormat::U8:
            return "U8";
        case SampleFormat::U16:
            return "U16";
        case SampleFormat::U32:
            return "U32";
        case SampleFormat::U64:
            return "U64";
        case SampleFormat::F32:
            return "F32";
        case SampleFormat::F64:
            return "F64";
    }
    // Reached only by a value that matches no enumerator.
    return "?";
}

void report_stream_error(const std::string& text) {
    // A stream whose server went away fails on every buffer; one line tells it.
    // Never destroyed: a stream may still fail while the process exits.
    static std::mutex& lock = *new std::mutex;
    static std::string& last = *new std::string;
    const std::lock_guard<std::mutex> hold(lock);
    // Compares with the latest text only: A, A, B, A prints three lines.
    if (text == last) return;
    last = text;
    // Built whole and written in one call, so that its pieces are not written separately among
    // other output.
    const std::string line = "[studio] audio error: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

namespace {

Result<std::shared_ptr<Device>> findDevice(Backend& backend,
                                           const std::optional<std::string>& name) {
    if (!name) {
        auto device = backend.default_output_device();
        if (!device) return Error{"no audio output device"};
        return device;
    }
    auto listed = backend.devices();
    if (auto* error = std::get_if<Error>(&listed)) return std::move(*error);
    for (auto& device : std::get<0>(listed)) {
        if (!device->can_output()) continue;
        // A device whose name cannot be read never matches, because an empty optional is unequal
        // to any string. When several devices share a name, the first listed one wins.
        if (device->name() == *name) return std::move(device);
    }
    return Error{*name + " is not connected"};
}

// The channel count for `rate`: the default configuration's when it has that
// rate in 32-bit floats, else the best float range that holds the rate.
Result<std::uint16_t> channelsAt(Device& device, const OutputConfig& config, std::uint32_t rate,
                                 const std::string& display) {
    if (config.rate == rate && config.format == SampleFormat::F32) return config.channels;
    auto ranges = device.output_config_ranges();
    if (auto* error = std::get_if<Error>(&ranges)) return std::move(*error);
    // Points into `ranges`, which therefore has to outlive the search.
    const ConfigRange* best = nullptr;
    // Any range with two channels or more beats a mono one; then the fewest win.
    const auto key = [](const ConfigRange& r) { return std::pair(r.channels < 2, r.channels); };
    for (const ConfigRange& range : std::get<0>(ranges)) {
        if (range.format != SampleFormat::F32 || range.min_rate > rate || rate > range.max_rate)
            continue;
        // False sorts before true, so ranges with 1, 6 and 2 channels have the keys (true, 1),
        // (false, 6) and (false, 2), and 2 wins. The strict comparison keeps the first of equal
        // ranges.
        if (!best || key(range) < key(*best)) best = &range;
    }
    if (!best) return Error{display + " cannot play at " + std::to_string(rate) + " Hz"};
    return best->channels;
}

}  // namespace

Result<OpenStream> open_stream(Backend& backend, const std::shared_ptr<Shared>& shared,
                               const std::optional<std::string>& name,
                               std::optional<std::uint32_t> wanted_rate) {
    auto found = findDevice(backend, name);
    if (auto* error = std::get_if<Error>(&found)) return std::move(*error);
    // `found` keeps the device alive for the rest of the function; this is only a reference to it.
    Device& device = *std::get<0>(found);
    const std::string display = device.name().value_or(kUnnamedDevice);

    auto defaults = device.default_output_config();
    if (auto* error = std::get_if<Error>(&defaults)) return std::move(*error);
    const OutputConfig config = std::get<0>(defaults);

    std::uint16_t channels = config.channels;
    std::uint32_t rate = config.rate;
    if (wanted_rate) {
        auto chosen = channelsAt(device, config, *wanted_rate, display);
        if (auto* error = std::get_if<Error>(&chosen)) return std::move(*error);
        channels = std::get<0>(chosen);
        rate = *wanted_rate;
        // The engine was prepared at this rate with the first stream.
    } else {
        // Checked before the engine is prepared, so a refused format leaves the engine as it was.
        if (config.format != SampleFormat::F32)
            return Error{std::string("unsupported sample format ") + format_name(config.format)};
        // Goes through float first, so the engine gets exactly the rate that `render` later
        // receives as `streamRate`.
        ov_engine_prepare(shared->engine, static_cast<double>(static_cast<float>(rate)));
    }

    const float streamRate = static_cast<float>(rate);
    // Both callbacks capture this pointer, so the state lives as long as either of them, even
    // after this function has returned.
    auto state = std::make_shared<RenderState>(shared, channels, streamRate);
    RenderCallback callback = [state](float* buffer, std::size_t samples) {
        render(*state->shared, *state, buffer, samples, state->channels, state->rate);
    };
    // A failed stream stops rendering at once and leaves the output down
    // until the audio thread opens a stream again.
    StreamErrorCallback failed = [state](const std::string& text) {
        state->failed.store(true, std::memory_order_relaxed);
        state->shared->output_down.store(true, std::memory_order_relaxed);
        report_stream_error(text);
    };
    auto built = device.build_output_stream(channels, rate, std::move(callback), std::move(failed));
    if (auto* error = std::get_if<Error>(&built)) return std::move(*error);
    std::unique_ptr<Stream> stream = std::move(std::get<0>(built));
    // If starting fails, `stream` is destroyed on return, so the caller never receives a stream
    // that is built but not running.
    if (auto error = stream->start()) return std::move(*error);
    return OpenStream{std::move(stream), streamRate, display};
}

// Has no way to report an error: a failed listing gives an empty list, and a missing default
// device leaves `default_device` as it was initialized. Devices without a readable name are left
// out, as `findDevice` could not match them.
AudioDevices output_devices(Backend& backend) {
    AudioDevices result;
    if (auto device = backend.default_output_device()) result.default_device = device->name();
    auto listed = backend.devices();
    if (auto* devices = std::get_if<0>(&listed))
        for (auto& device : *devices)
            if (device->can_output())
                if (auto name = device->name()) result.devices.push_back(std::move(*name));
    return result;
}

}  // namespace orvane_studio::audio

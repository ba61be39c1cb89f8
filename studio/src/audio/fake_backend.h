// A scripted audio output system for tests: devices with chosen names,
// configurations and failures, and streams whose render callback the test
// calls by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "studio/src/audio/backend.h"

namespace orvane_studio::audio {

class FakeBackend final : public Backend {
public:
    struct DeviceSpec {
        std::optional<std::string> name;  // none: the name cannot be read
        bool output = true;
        OutputConfig config{48000, 2, SampleFormat::F32};
        std::vector<ConfigRange> ranges;
        // Failures, in the output system's words.
        std::optional<std::string> config_error;
        std::optional<std::string> ranges_error;
        std::optional<std::string> build_error;
        std::optional<std::string> start_error;
        // Building a stream on this device blocks until release_hangs().
        bool hangs = false;
    };

    struct StreamInfo {
        std::optional<std::string> device;
        std::uint16_t channels = 0;
        std::uint32_t rate = 0;
    };

    FakeBackend();
    ~FakeBackend() override;

    // The devices from now on, in listed order, and the default among them.
    void set_devices(std::vector<DeviceSpec> devices, std::optional<std::size_t> default_index);
    // Listing the devices fails with `text` from now on (none: it works).
    void fail_listing(std::optional<std::string> text);
    // Lets every blocked stream build go on.
    void release_hangs();

    // The streams alive now, and the started one among them.
    int live_streams() const;
    std::optional<StreamInfo> playing() const;
    // Streams built so far.
    int builds() const;
    // Runs the playing stream's render callback on a buffer of `frames`
    // frames that holds `fill` in every sample, and returns the buffer. Empty
    // when no stream plays.
    std::vector<float> render(std::size_t frames, float fill = 7.0f);
    // Reports `text` through the playing stream's error callback.
    void stream_error(const std::string& text);

    std::shared_ptr<Device> default_output_device() override;
    Result<std::vector<std::shared_ptr<Device>>> devices() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvane_studio::audio

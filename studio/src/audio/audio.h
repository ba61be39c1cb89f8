// The studio's audio output controller: owns the shared audio state with the
// live engine, the preview loops, and the way to the thread "orvane-audio",
// which opens the output stream and serves device changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "studio/src/audio/backend.h"
#include "studio/src/audio/channel.h"
#include "studio/src/audio/shared.h"

namespace orvane_studio::audio {

// The answer of a device change and of every request once the audio thread
// is gone or does not answer.
inline constexpr const char* kOutputStopped = "the audio output stopped";

// A device change on its way to the audio thread: `name` none means the
// default output device; the reply carries the device now in use or an error.
// A request to open the output again (`reopen`) goes to the device of the
// last change that succeeded, and only when no stream plays; it has no reply.
struct DeviceRequest {
    std::optional<std::string> name;
    Channel<Result<std::string>>::Sender reply;
    bool reopen = false;
};

struct AudioOptions {
    // How long start-up and a device change wait for the audio thread. A
    // device whose opening hangs ends the wait with "the audio output stopped".
    std::chrono::milliseconds reply_timeout{10000};
};

class Audio {
public:
    // Creates the live engine, starts "orvane-audio" on RtAudio over
    // PulseAudio, waits for the default output to open and synthesises the
    // preview loops at its rate. An error text when no output opens.
    static Result<std::unique_ptr<Audio>> start();
    // The same on a chosen output system.
    static Result<std::unique_ptr<Audio>> start_with(std::shared_ptr<Backend> backend,
                                                     AudioOptions options = {});

    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Moves the output to the device named `name` (none: the default output);
    // the device now in use, or an error text. After a failure output goes on
    // on the previous (or the default) device and device() is unchanged; when
    // no device opens at all the answer is "the audio output stopped", and a
    // later request tries again.
    Result<std::string> set_device(const std::optional<std::string>& name);
    // When the output is down (its stream failed, or no device opened), asks
    // the audio thread to open it again, without waiting for it.
    void reopen_if_down();
    // Makes `source` the preview input and rewinds it.
    void set_source(std::shared_ptr<const Source> source);
    // The name of the output device in use.
    std::string device() const;
    // The id of the current preview input, or none.
    std::optional<std::string> source_id() const;

    // The preview loops "mix", "drums", "bass", "keys", "guitar".
    const std::vector<std::shared_ptr<const Source>> loops;
    const std::shared_ptr<Shared> shared;
    // The audio lock: the command side holds it around every use of the live
    // engine; the render callback never takes it.
    std::mutex lock;
    // The output rate in Hz, fixed for the life of the Audio.
    const float rate;

private:
    Audio(std::vector<std::shared_ptr<const Source>> loops, std::shared_ptr<Shared> shared,
          std::string device, Channel<DeviceRequest>::Sender requests, float rate,
          AudioOptions options);

    mutable std::mutex device_lock_;
    std::string device_;
    std::mutex requests_lock_;
    Channel<DeviceRequest>::Sender requests_;
    const AudioOptions options_;
};

}  // namespace orvane_studio::audio

// The audio output system on Linux: RtAudio over PulseAudio.
#pragma once

#include <cstdint>

#include "studio/src/audio/backend.h"

namespace orvane_studio::audio {

class RtAudioBackend final : public Backend {
public:
    // Frames per callback that streams ask for; PulseAudio needs a real size
    // (RtAudio's "smallest" floods the error callback).
    static constexpr unsigned kBufferFrames = 512;

    std::shared_ptr<Device> default_output_device() override;
    Result<std::vector<std::shared_ptr<Device>>> devices() override;
};

}  // namespace orvane_studio::audio

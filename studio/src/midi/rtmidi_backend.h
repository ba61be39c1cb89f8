// The MIDI input system on Linux: RtMidi over the ALSA sequencer.
#pragma once

#include <string>

#include "studio/src/midi/backend.h"

namespace orvane_studio::midi {

class RtMidiBackend final : public Backend {
public:
    // `sequencer_device` is the ALSA sequencer's device node; without it no
    // client is created (RtMidi would write its failure to the standard
    // error stream at every scan).
    explicit RtMidiBackend(std::string sequencer_device = "/dev/snd/seq");

    std::unique_ptr<InputClient> create_client(const std::string& name) override;

private:
    std::string sequencer_device_;
};

}  // namespace orvane_studio::midi

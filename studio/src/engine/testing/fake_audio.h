// A started audio output on the scripted back end, for tests of the live engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "studio/src/audio/audio.h"
#include "studio/src/audio/fake_backend.h"

namespace orvane_studio::engine::testing {

// Starts audio on `backend` with one output device, "Speakers"; null (and a
// test failure) when it does not start.
inline std::unique_ptr<audio::Audio> fake_audio(
    const std::shared_ptr<audio::FakeBackend>& backend) {
    audio::FakeBackend::DeviceSpec speakers;
    speakers.name = "Speakers";
    backend->set_devices({speakers}, 0);
    auto started = audio::Audio::start_with(backend);
    if (auto* audio = std::get_if<std::unique_ptr<audio::Audio>>(&started))
        return std::move(*audio);
    ADD_FAILURE() << "audio did not start: " << std::get<audio::Error>(started).text;
    return nullptr;
}

}  // namespace orvane_studio::engine::testing

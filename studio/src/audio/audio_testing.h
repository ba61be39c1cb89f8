// Helpers of the audio tests: small projects for the live engine and a
// shared state with one of them loaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "studio/src/audio/fake_backend.h"
#include "studio/src/audio/shared.h"

namespace orvane_studio::audio::testing {

// Effects: "in -> out", and "in -> gain -> out" at `db` decibels.
std::string passthrough_project();
std::string gain_project(double db);
// An effect whose output is its sidechain input alone.
std::string sidechain_project();
// An instrument: the synth module on the output.
std::string synth_project();

// A fresh shared state whose engine runs `project` at `rate`.
std::shared_ptr<Shared> loaded(const std::string& project, float rate = 48000.0f);
// Loads `project` into the engine of `shared` and prepares it at `rate`.
void load(Shared& shared, const std::string& project, float rate = 48000.0f);

// A source of constant samples: `frames` frames of `left` and `right`.
std::shared_ptr<const Source> constant_source(const std::string& id, std::size_t frames, float left,
                                              float right);
// A source whose left samples count up from `first` / 1024 in steps of
// 1 / 1024, and whose right samples are the left ones negated.
std::shared_ptr<const Source> ramp_source(const std::string& id, std::size_t frames,
                                          float first = 1.0f);

// A scripted output device named `name` (none: unreadable) with its default
// configuration and its ranges.
FakeBackend::DeviceSpec device(std::optional<std::string> name,
                               OutputConfig config = {48000, 2, SampleFormat::F32},
                               std::vector<ConfigRange> ranges = {});

// The largest magnitude of every `stride`-th sample from `first`.
float peak(const std::vector<float>& samples, std::size_t first = 0, std::size_t stride = 1);

}  // namespace orvane_studio::audio::testing

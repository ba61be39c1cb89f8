#include "engine/modules/synth/node_data.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>

#include "engine/dsp/math.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/project/project.h"
#include "engine/project/project_files.h"

namespace orvane::modules::synth {

using nlohmann::json;

namespace {

// The member `key` of `object` when it is a number, else null.
const json* numberAt(const json& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return nullptr;
    return &*it;
}

// Loads `path`; any failure of the loader becomes a ProjectError at `label`.
std::shared_ptr<const dsp::AudioData> loadAt(const std::string& path, const std::string& label) {
    try {
        return dsp::loadAudioFile(path);
    } catch (const std::exception& e) {
        throw ProjectError(label + ": " + e.what());
    }
}

// A sound's channels mixed to one, (L + R) x 0.5.
std::vector<float> monoOf(const dsp::AudioData& audio) {
    std::vector<float> mono = audio.left;
    if (!audio.right.empty()) {
        for (size_t k = 0; k < mono.size(); ++k) mono[k] = (mono[k] + audio.right[k]) * 0.5f;
    }
    return mono;
}

// The loudest a zone may play its file: 1000 times full scale (+60 dB).
constexpr double kMaxZoneLevel = 1000.0;
// Samples up to this size play through the float interpolation and the sum of
// unison copies without overflow; a file with larger ones is played from a copy
// that carries the zone's gain.
constexpr double kMaxPlayedSample = 1e30;

double peakOf(const dsp::AudioData& audio) {
    double peak = 0.0;
    for (const std::vector<float>* channel : {&audio.left, &audio.right})
        for (float x : *channel) peak = std::max(peak, static_cast<double>(std::fabs(x)));
    return peak;
}

// Sets the zone's gain from its "gain" in dB, lowered where needed so that the
// file's peak times the gain stays at most kMaxZoneLevel: no gain and no sample
// value, however large, can make a voice's output infinite.
void setZoneGain(Zone& zone, double db) {
    const double peak = peakOf(*zone.audio);
    const double gain = std::min(std::pow(10.0, db / 20.0), kMaxZoneLevel / std::max(peak, 1.0));
    if (peak <= kMaxPlayedSample) {
        zone.gain = static_cast<float>(gain);
        return;
    }
    auto scaled = std::make_shared<dsp::AudioData>(*zone.audio);
    for (std::vector<float>* channel : {&scaled->left, &scaled->right})
        for (float& x : *channel) x = static_cast<float>(x * gain);
    zone.audio = std::move(scaled);
    zone.gain = 1.0f;
}

}  // namespace

int jsonInt(const json& object, const std::string& key, int fallback, int min, int max) {
    const json* value = numberAt(object, key);
    if (value == nullptr) return fallback;
    const double v = value->get<double>();
    if (std::isnan(v)) return fallback;
    // Clamped while still a double: converting an out-of-range double is undefined.
    const double rounded = dsp::roundHalfAway(v);
    return static_cast<int>(
        std::clamp(rounded, static_cast<double>(min), static_cast<double>(max)));
}

double jsonNum(const json& object, const std::string& key, double fallback) {
    const json* value = numberAt(object, key);
    if (value == nullptr) return fallback;
    const double v = value->get<double>();
    return std::isfinite(v) ? v : fallback;
}

std::vector<Zone> loadZones(const json& list, const std::string& folder, const std::string& label) {
    if (!list.is_array()) throw ProjectError(label + ": the samples must be a list");
    std::vector<Zone> zones;
    zones.reserve(list.size());
    for (size_t m = 0; m < list.size(); ++m) {
        const json& element = list[m];
        const std::string zoneLabel = label + ", sample " + std::to_string(m + 1);
        const auto file = element.is_object() ? element.find("file") : element.end();
        if (!element.is_object() || file == element.end() || !file->is_string())
            throw ProjectError(zoneLabel + ": needs a \"file\"");

        Zone zone;
        // A name that leads outside the project folder fails here, already labelled.
        const std::string path =
            projectFilePath(folder, file->get_ref<const std::string&>(), zoneLabel);
        zone.audio = loadAt(path, zoneLabel);
        const dsp::AudioData& audio = *zone.audio;

        zone.root = jsonInt(element, "root", 60, 0, 127);
        zone.lo = jsonInt(element, "lo", 0, 0, 127);
        zone.hi = jsonInt(element, "hi", 127, zone.lo, 127);
        zone.loVel = jsonInt(element, "loVel", 1, 1, 127);
        zone.hiVel = jsonInt(element, "hiVel", 127, zone.loVel, 127);
        zone.tune = jsonNum(element, "tune", 0.0);

        const auto loop = element.find("loop");
        zone.loop = loop != element.end() && loop->is_boolean() ? loop->get<bool>() : audio.loop;

        // The defaults follow the file's loop, whether or not the zone loops.
        const auto frames = static_cast<double>(audio.left.size());
        double start = jsonNum(element, "loopStart", audio.loop ? audio.loopStart : 0.0);
        double end = jsonNum(element, "loopEnd", audio.loop ? audio.loopEnd : frames);
        if (frames < 2.0) {
            // No loop fits in a single frame.
            zone.loop = false;
            start = 0.0;
            end = frames;
        } else {
            start = start < 0.0 ? 0.0 : std::min(start, frames - 2.0);
            end = end < start + 2.0 ? start + 2.0 : std::min(end, frames);
        }
        zone.loopStart = start;
        zone.loopEnd = end;
        // Last: it may replace the audio that `audio` refers to.
        setZoneGain(zone, jsonNum(element, "gain", 0.0));
        zones.push_back(std::move(zone));
    }
    return zones;
}

void Oscillators::configure(const json& data, const std::string& folder) {
    for (auto& table : userTables) table.reset();
    for (auto& list : zones) list.clear();
    if (!data.is_object()) return;

    const auto tables = data.find("wavetables");
    if (tables != data.end() && tables->is_array()) {
        const size_t n = std::min(tables->size(), static_cast<size_t>(kUserTables));
        for (size_t i = 0; i < n; ++i) {
            const json& entry = (*tables)[i];
            if (!entry.is_string()) continue;
            const std::string label = "wavetable " + std::to_string(i + 1);
            const std::string path =
                projectFilePath(folder, entry.get_ref<const std::string&>(), label);
            const auto audio = loadAt(path, label);
            try {
                userTables[i] = Wavetable::fromAudio(monoOf(*audio));
            } catch (const std::exception& e) {
                throw ProjectError(label + ": " + e.what());
            }
        }
    }

    const auto samples = data.find("samples");
    if (samples != data.end() && samples->is_array()) {
        const size_t n = std::min(samples->size(), static_cast<size_t>(kCount));
        for (size_t i = 0; i < n; ++i) {
            const json& entry = (*samples)[i];
            if (entry.is_null()) continue;
            zones[i] = loadZones(entry, folder, "osc " + std::to_string(i + 1));
        }
    }
}

}  // namespace orvane::modules::synth

/*
 * Answers the GUI's questions about parameters, meters and presets from one engine and writes its
 * edits into that engine. A selection in current_ decides which preset is current; without one,
 * the presets are compared with the engine's values. The preset name, the modified mark and the
 * prev and next steps all build on that answer. Other preset actions and choice menus become JSON
 * in the single slot pending_, where a newer request replaces an older one until takeRequest
 * empties it.
 */
#include "studio/cabi/engine_host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

namespace orvane_studio::cabi {
namespace {

// Request objects keep their members in ascending key order (std::map) and
// are written compactly; floats are widened to doubles.
using SortedJson = nlohmann::json;

SortedJson boxJson(float x, float y, float w, float h) {
    return SortedJson::array({static_cast<double>(x), static_cast<double>(y),
                              static_cast<double>(w), static_cast<double>(h)});
}

std::string written(const SortedJson& request) {
    // The replace handler puts the Unicode replacement character where a name or label holds
    // invalid UTF-8; the default handler would throw and the request would be lost.
    return request.dump(-1, ' ', false, SortedJson::error_handler_t::replace);
}

// Rounded to the nearest integer, halves away from zero, kept within the range
// that a JSON integer of the page can carry exactly.
std::int64_t roundedOffset(double value) {
    constexpr double kLimit = 9007199254740991.0;  // 2^53 - 1
    // NaN would pass through clamp, and casting it to an integer is undefined, so anything not
    // finite becomes 0.
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int64_t>(std::clamp(std::round(value), -kLimit, kLimit));
}

// A host operation runs inside a renderer call: what it throws (memory
// exhausted, for one) must not tear through the renderer's own state, so it
// ends here with the operation's neutral answer.
template <typename Result, typename Body>
Result contained(Result fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

EngineHost::EngineHost(orvane::Engine& engine) : engine_(&engine) {}

int EngineHost::paramIndex(const std::string& id) {
    return contained(-1, [&] { return engine_->parameterIndex(id); });
}

const orvane::ParameterSpec* EngineHost::paramSpec(int index) {
    const auto& params = engine_->parameters();
    if (index < 0 || static_cast<std::size_t>(index) >= params.size()) return nullptr;
    return &params[static_cast<std::size_t>(index)];
}

double EngineHost::paramValue(int index) { return engine_->parameter(index); }

void EngineHost::beginEdit(int) {}

void EngineHost::performEdit(int index, double value) { engine_->setParameter(index, value); }

void EngineHost::endEdit(int) {}

std::string EngineHost::paramText(int index, double value) {
    const orvane::ParameterSpec* spec = paramSpec(index);
    if (!spec) return {};
    return contained(std::string(), [&] { return orvane::formatParameter(*spec, value); });
}

int EngineHost::meterSlot(const std::string& name) {
    return contained(-1, [&] { return engine_->meterSlot(name); });
}

float EngineHost::readMeter(int slot) { return engine_->readMeter(slot); }

std::string EngineHost::presetName() {
    const int current = currentPreset();
    if (current < 0) return {};
    return contained(std::string(), [&] { return presets_[current].name; });
}

double EngineHost::expectedValue(const orvane::PresetSpec& preset,
                                 const orvane::ParameterSpec& spec) {
    // load writes this value and engineHolds looks for it, so both must share the same clamping
    // and default: with a range of 0..0.5, a preset value of 0.7 is loaded and later matched as
    // 0.5.
    const auto it = preset.values.find(spec.id);
    if (it == preset.values.end()) return spec.defaultValue;
    const double v = it->second;
    return v < spec.min ? spec.min : (v > spec.max ? spec.max : v);
}

bool EngineHost::engineHolds(const orvane::PresetSpec& preset) const {
    const auto& params = engine_->parameters();
    for (std::size_t i = 0; i < params.size(); ++i) {
        const orvane::ParameterSpec& spec = params[i];
        // The range counts as at least 1: a range of 10000 allows 0.01, while a range of 0.5
        // allows 0.000001, not half of that.
        const double tolerance = std::max(spec.max - spec.min, 1.0) * 0.000001;
        const double current = engine_->parameter(static_cast<int>(i));
        // Written as a negated <= so that a NaN in the engine counts as a mismatch; a plain >
        // would let it pass.
        if (!(std::fabs(current - expectedValue(preset, spec)) <= tolerance)) return false;
    }
    return true;
}

int EngineHost::currentPreset() const {
    const int count = static_cast<int>(presets_.size());
    if (current_ >= 0 && current_ < count) return current_;
    for (int i = 0; i < count; ++i)
        if (engineHolds(presets_[static_cast<std::size_t>(i)])) return i;
    return -1;
}

// Can be true only while current_ names a preset, because one that currentPreset finds by
// comparison is one the engine holds.
bool EngineHost::presetModified() {
    const int current = currentPreset();
    if (current < 0 || engine_->parameters().empty()) return false;
    return !engineHolds(presets_[static_cast<std::size_t>(current)]);
}

void EngineHost::load(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= presets_.size()) return;
    current_ = index;
    const orvane::PresetSpec& preset = presets_[static_cast<std::size_t>(index)];
    const auto& params = engine_->parameters();
    // Runs over the engine's parameters, not the preset's values, so a parameter the preset leaves
    // out does not keep what an earlier preset set.
    for (std::size_t i = 0; i < params.size(); ++i)
        engine_->setParameter(static_cast<int>(i), expectedValue(preset, params[i]));
}

void EngineHost::presetAction(const std::string& action, float x, float y, float w, float h) {
    if (action == "prev" || action == "next") {
        const int n = static_cast<int>(presets_.size());
        if (n == 0) return;
        const int c = currentPreset();
        // With three presets, next from 2 gives 3 % 3 = 0 and prev from 0 gives (0 + 3 - 1) % 3 =
        // 2; adding n keeps the dividend from going negative.
        if (action == "next")
            load(c < 0 ? 0 : (c + 1) % n);
        else
            load(c < 0 ? n - 1 : (c + n - 1) % n);
        return;
    }
    const int current = currentPreset();
    // The text is complete before it is assigned, so a throw leaves the earlier request waiting.
    // The 0 only gives contained a result type.
    contained(0, [&] {
        SortedJson request = {{"box", boxJson(x, y, w, h)}, {"current", current}, {"type", action}};
        if (action == "menu") {
            SortedJson list = SortedJson::array();
            for (const orvane::PresetSpec& p : presets_)
                list.push_back({{"category", p.category}, {"name", p.name}});
            request["presets"] = std::move(list);
        }
        pending_ = written(request);
        return 0;
    });
}

void EngineHost::choiceMenu(int index, float x, float y, float w, float h) {
    const orvane::ParameterSpec* spec = paramSpec(index);
    if (!spec || spec->labels.empty()) return;
    const std::int64_t current = roundedOffset(engine_->parameter(index) - spec->min);
    contained(0, [&] {
        pending_ = written({{"box", boxJson(x, y, w, h)},
                            {"current", current},
                            {"labels", spec->labels},
                            {"param", spec->id},
                            {"type", "choice"}});
        return 0;
    });
}

void EngineHost::replacePresets(const std::vector<orvane::PresetSpec>& presets) {
    std::vector<orvane::PresetSpec> copies = presets;  // may throw: nothing changed yet
    const int count = static_cast<int>(presets_.size());
    // The name is copied before the swap, while current_ still indexes the old list.
    std::string selected;
    if (current_ >= 0 && current_ < count)
        selected = presets_[static_cast<std::size_t>(current_)].name;
    presets_.swap(copies);
    current_ = -1;
    if (selected.empty()) return;
    for (std::size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].name == selected) current_ = static_cast<int>(i);
}

std::optional<std::string> EngineHost::takeRequest() {
    if (pending_.empty()) return std::nullopt;
    std::optional<std::string> request(std::move(pending_));
    // A moved-from string has no specified content, and an empty pending_ is what marks that no
    // request waits.
    pending_.clear();
    return request;
}

}  // namespace orvane_studio::cabi

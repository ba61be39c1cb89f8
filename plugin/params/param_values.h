// The plug-in's parameter values where they enter. Host automation, GUI
// edits, studio moves, presets and saved states all set a value through
// `set`, which keeps it inside its parameter's range (stepped parameters on a
// whole step) so that what is stored, reported and saved is always a value
// the parameter can hold. Also the host-visible identity of the list: the
// CLAP ids and the signature.
//
// Threads: `rebuild` runs on the main thread while no audio thread reads (at
// init, or a reload while inactive: a changed range changes the signature,
// and such a reload waits for deactivation). `indexOf`, `admit` and `set`
// only read what `rebuild` built and never allocate, so the audio thread may
// call them.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace orvane::plugin {

class ParamValues {
public:
    explicit ParamValues(Engine& engine) : engine_(engine) {}

    // Takes the ranges, CLAP ids and signature of the engine's parameter list.
    void rebuild();
    // The signature of the list last rebuilt (see paramSignature).
    const std::string& signature() const { return signature_; }
    const std::vector<std::uint32_t>& clapIds() const { return clapIds_; }
    // The index of the first parameter with this CLAP id; -1 when none.
    // (Defined here: the audio thread looks one up for every host event.)
    int indexOf(std::uint32_t clapId) const {
        const std::uint32_t* ids = clapIds_.data();
        const size_t count = clapIds_.size();
        for (size_t i = 0; i < count; ++i)
            if (ids[i] == clapId) return static_cast<int>(i);
        return -1;
    }
    // The CLAP id of parameter `index`; the invalid id when out of range.
    std::uint32_t clapId(int index) const;
    int count() const { return static_cast<int>(ranges_.size()); }

    // The value parameter `index` holds for `value`: clamped to [min, max],
    // a stepped parameter's rounded to its nearest step. Empty for an index
    // out of range and for not-a-number, which no parameter can hold.
    // (Both defined here: inlined, the optional costs no round trip through
    // memory on the audio thread's way from a host event to the engine.)
    std::optional<double> admit(int index, double value) const {
        if (index < 0 || static_cast<size_t>(index) >= ranges_.size() || std::isnan(value))
            return std::nullopt;
        const Range& range = ranges_[static_cast<size_t>(index)];
        if (range.stepped) value = range.min + std::round(value - range.min);
        // After rounding: a step past the maximum comes back to it.
        if (value < range.min) value = range.min;
        if (value > range.max) value = range.max;
        return value;
    }
    // Stores admit(index, value) in the engine; the stored value, or empty
    // when nothing was stored.
    std::optional<double> set(int index, double value) {
        const std::optional<double> admitted = admit(index, value);
        if (admitted) engine_.setParameter(index, *admitted);
        return admitted;
    }
    double value(int index) const { return engine_.parameter(index); }

private:
    struct Range {
        double min = 0;
        double max = 1;
        bool stepped = false;
    };
    Engine& engine_;
    std::vector<Range> ranges_;
    std::vector<std::uint32_t> clapIds_;
    std::string signature_;
};

}  // namespace orvane::plugin

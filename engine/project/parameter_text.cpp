// Control values to display text and back, in the control's own units. The
// number text is locale-free: '.' is the decimal point whatever the host's locale.
#include <algorithm>
#include <cmath>

#include "engine/dsp/math.h"
#include "engine/project/number_text.h"
#include "engine/project/project.h"

namespace orvane {

namespace {

// Value texts are cut to this many characters (a 64-byte buffer with its terminator).
constexpr size_t kMaxNumberText = 63;

// "-0", "-0.00": a negative value that rounds to zero reads without its sign.
bool isNegativeZero(const std::string& text) {
    if (text != "-0" && text.rfind("-0.", 0) != 0) return false;
    return text.find_first_not_of("-0.") == std::string::npos;
}

}  // namespace

std::string formatParameter(const ParameterSpec& spec, double value) {
    if (!spec.labels.empty()) {
        // Clamped in floating point first: NaN and infinite values never reach the
        // integer conversion (NaN reads as the last label, as parsing maps it to max).
        const double last = static_cast<double>(spec.labels.size() - 1);
        const double index = std::fmax(std::fmin(dsp::roundHalfAway(value - spec.min), last), 0.0);
        return spec.labels[static_cast<size_t>(index)];
    }

    std::string text = formatFixedCut(value, spec.decimals, kMaxNumberText);
    if (isNegativeZero(text)) text.erase(0, 1);

    if (spec.unit == "%") {
        text += spec.unit;
    } else if (!spec.unit.empty()) {
        text += ' ';
        text += spec.unit;
    }
    return text;
}

bool parseParameter(const ParameterSpec& spec, const std::string& text, double& out) {
    for (size_t i = 0; i < spec.labels.size(); ++i) {
        if (text == spec.labels[i]) {
            out = spec.min + static_cast<double>(i);
            return true;
        }
    }
    double number = 0;
    if (parseNumberPrefix(text, number) == 0) return false;
    // fmin maps NaN to max; the value is not rounded, even for a labelled control.
    out = std::fmax(std::fmin(number, spec.max), spec.min);
    return true;
}

}  // namespace orvane

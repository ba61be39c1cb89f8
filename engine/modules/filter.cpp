// The "filter" module: a stereo equaliser of up to 8 biquad bands in series,
// whose low and high cuts steepen to 24 or 48 dB/oct as Butterworth cascades.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/dsp/biquad.h"
#include "engine/dsp/math.h"
#include "engine/modules/types.h"

namespace orvane::modules {
namespace {

constexpr int kBands = 8;
// A biquad is second order, so the 8th-order cascade for 48 dB/oct needs four.
constexpr int kMaxSections = 4;
// Default frequency of each band, Hz.
constexpr std::array<float, kBands> freqs = {1000, 100, 250, 500, 1000, 2500, 5000, 10000};
// Section Qs of the 4th- and 8th-order Butterworth cascades.
constexpr std::array<double, 2> q4 = {0.5412, 1.3066};
// The highest Q stands last in both tables; `update` relies on this when it applies the band's own
// q to the last section.
constexpr std::array<double, 4> q8 = {0.5098, 0.6013, 0.9, 2.5629};
// The q at which a steep cut keeps its plain Butterworth shape, since `update` scales by q divided
// by this.
constexpr double kButterworthQ = 0.7071;

// Settings 0 to 5 are band 1's and the band count; each later band has five.
constexpr int kFirstBandSettings = 6;
constexpr int kSettingsPerBand = 5;

// Setting changes are stored and mark their band dirty; coefficients follow in `update`, at the
// start of the next `process` or in `prepare`. Coefficients are shared by both channels, while
// each channel has its own filter memory, which `reset` alone clears.
class Filter final : public Module {
public:
    void prepare(double sampleRate, int) override {
        sampleRate_ = sampleRate;
        // The coefficients depend on the sample rate, so every band is redone, including those not
        // running.
        for (Band& band : bands_) band.dirty = true;
        update();
    }

    void reset() override {
        for (Band& band : bands_)
            for (auto& channels : band.states)
                for (dsp::BiquadState& state : channels) state.reset();
    }

    // Maps a flat setting index to a band and a field: 0 type, 1 frequency, 2 q, 3 gain, 4 slope.
    // Index 12 gives band (12 - 6) / 5 + 1 = 2, counted from zero, and field 6 % 5 = 1, so it is
    // "b3.freq". The order must match the table built in `filterType`.
    void setParam(int index, float value) override {
        // A value that is not a finite number changes nothing.
        if (!std::isfinite(value)) return;
        // The band count sits between band 1's gain and slope. It touches no coefficients, so no
        // band becomes dirty.
        if (index == 4) {
            activeBands_ = dsp::roundedIn(value, 1, kBands);
            return;
        }
        int band = 0, field = 0;
        if (index >= 0 && index <= 3) {
            field = index;
        } else if (index == 5) {
            field = 4;
        } else if (index >= kFirstBandSettings &&
                   index < kFirstBandSettings + 7 * kSettingsPerBand) {
            band = (index - kFirstBandSettings) / kSettingsPerBand + 1;
            field = (index - kFirstBandSettings) % kSettingsPerBand;
        } else {
            return;
        }
        Band& b = bands_[static_cast<size_t>(band)];
        switch (field) {
            case 0:
                // Truncated, then clamped, so 4.9 selects 4 and the later cast to FilterKind stays
                // within the nine listed kinds.
                b.kind = static_cast<int>(std::clamp(std::trunc(value), 0.0f, 8.0f));
                break;
            case 1:
                b.frequency = value;
                break;
            case 2:
                b.q = value;
                break;
            case 3:
                b.gain = value;
                break;
            default:
                b.slope = static_cast<int>(std::clamp(std::trunc(value), 0.0f, 2.0f));
                break;
        }
        b.dirty = true;
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        // Runs before the frame check, so pending settings are applied even by a call with no
        // frames.
        update();
        if (frames <= 0) return;
        const float* const* port = in.ports[0];
        for (int c = 0; c < 2; ++c) {
            // A missing port or channel is treated as silence, but the filters still run, so their
            // tails ring out. When input and output are the same buffer, no copy is made.
            const float* src = port ? port[c] : nullptr;
            if (!src)
                std::fill(out[c], out[c] + frames, 0.0f);
            else if (src != out[c])
                std::memcpy(out[c], src, sizeof(float) * static_cast<size_t>(frames));
        }
        // Every section of the active bands, in order, as one chain (left
        // uninitialised beyond `count`).
        std::array<dsp::StereoSection, kBands * kMaxSections> chain;
        int count = 0;
        for (int i = 0; i < activeBands_; ++i) {
            // Bands beyond the active count are skipped with their memory left as it is; raising
            // the count again resumes from there.
            Band& band = bands_[static_cast<size_t>(i)];
            for (int s = 0; s < band.sections; ++s) {
                auto& states = band.states[static_cast<size_t>(s)];
                // The chain points into `bands_`, so the sections update the stored memory
                // directly.
                chain[static_cast<size_t>(count++)] = {&band.coefficients[static_cast<size_t>(s)],
                                                       &states[0], &states[1]};
            }
        }
        dsp::processChain(chain.data(), count, out[0], out[1], frames);
    }

private:
    struct Band {
        int kind = static_cast<int>(dsp::FilterKind::Peak);
        float frequency = 1000.0f;
        float q = 0.707f;
        float gain = 0.0f;
        int slope = 0;  // 0 = 12, 1 = 24, 2 = 48 dB/oct
        bool dirty = true;
        // How many entries of the two arrays below are in use: 1, 2 or 4. The others keep their
        // old contents.
        int sections = 1;
        std::array<dsp::Biquad, kMaxSections> coefficients{};
        // Per section: left, right.
        std::array<std::array<dsp::BiquadState, 2>, kMaxSections> states{};
    };

    // Recomputes the coefficients of every dirty band, once for both channels;
    // the filter memory is kept.
    void update() {
        // Before `prepare` the rate is 0 and nothing is computed; the dirty flags stay set, so no
        // change is lost. The negated test also catches a rate that is not a number.
        if (!(sampleRate_ > 0.0)) return;
        for (Band& band : bands_) {
            if (!band.dirty) continue;
            band.dirty = false;
            const auto kind = static_cast<dsp::FilterKind>(band.kind);
            // Slope matters for these two kinds alone; the others run as one section whatever its
            // value.
            const bool cut = kind == dsp::FilterKind::Lowpass || kind == dsp::FilterKind::Highpass;
            if (cut && band.slope > 0) {
                const double* qs = band.slope == 1 ? q4.data() : q8.data();
                band.sections = band.slope == 1 ? 2 : 4;
                for (int s = 0; s < band.sections; ++s) {
                    double q = qs[s];
                    // Just the last section takes the band's q, which confines its effect to the
                    // knee. With q 4 at 48 dB/oct it becomes 2.5629 * 4 / 0.7071, about 14.5.
                    if (s == band.sections - 1) q *= band.q / kButterworthQ;
                    band.coefficients[static_cast<size_t>(s)] =
                        dsp::design(kind, sampleRate_, band.frequency, q, band.gain);
                }
            } else {
                // The memory of sections 1 to 3 is kept, not cleared, and a return to a steep cut
                // picks it up again.
                band.sections = 1;
                band.coefficients[0] =
                    dsp::design(kind, sampleRate_, band.frequency, band.q, band.gain);
            }
        }
    }

    double sampleRate_ = 0.0;
    int activeBands_ = 1;
    std::array<Band, kBands> bands_ = makeBands();

    static std::array<Band, kBands> makeBands() {
        std::array<Band, kBands> bands{};
        // Frequency is the one field whose default differs from band to band.
        for (int i = 0; i < kBands; ++i)
            bands[static_cast<size_t>(i)].frequency = freqs[static_cast<size_t>(i)];
        return bands;
    }
};

}  // namespace

ModuleType filterType() {
    // The index of a name is cast to dsp::FilterKind in `update`, so this order has to follow that
    // enum.
    const std::vector<std::string> kinds = {"lowpass",  "highpass", "lowshelf", "highshelf", "peak",
                                            "bandpass", "notch",    "allpass",  "tilt"};
    const std::vector<std::string> slopes = {"12", "24", "48"};

    ModuleType t;
    t.name = "filter";
    t.description =
        "EQ / filter: up to 8 bands (cut, shelf, bell, notch...), steep cuts up to 48 dB/oct";
    t.params = {
        {.name = "type", .min = 0, .max = 8, .defaultValue = 4, .choices = kinds},
        {.name = "freq", .min = 10, .max = 22000, .defaultValue = freqs[0], .unit = "Hz"},
        {.name = "q", .min = 0.1f, .max = 18, .defaultValue = 0.707f},
        {.name = "gain", .min = -24, .max = 24, .defaultValue = 0, .unit = "dB"},
        {.name = "bands", .min = 1, .max = 8, .defaultValue = 1},
        {.name = "slope", .min = 0, .max = 2, .defaultValue = 0, .choices = slopes},
    };
    // Appends five settings per band in the field order `setParam` decodes; 6 + 7 * 5 makes 41 in
    // total.
    for (int n = 2; n <= kBands; ++n) {
        const std::string prefix = "b" + std::to_string(n) + ".";
        t.params.push_back(
            {.name = prefix + "type", .min = 0, .max = 8, .defaultValue = 4, .choices = kinds});
        t.params.push_back({.name = prefix + "freq",
                            .min = 10,
                            .max = 22000,
                            .defaultValue = freqs[static_cast<size_t>(n - 1)],
                            .unit = "Hz"});
        t.params.push_back({.name = prefix + "q", .min = 0.1f, .max = 18, .defaultValue = 0.707f});
        t.params.push_back(
            {.name = prefix + "gain", .min = -24, .max = 24, .defaultValue = 0, .unit = "dB"});
        t.params.push_back(
            {.name = prefix + "slope", .min = 0, .max = 2, .defaultValue = 0, .choices = slopes});
    }
    t.create = [] { return std::make_unique<Filter>(); };
    return t;
}

}  // namespace orvane::modules

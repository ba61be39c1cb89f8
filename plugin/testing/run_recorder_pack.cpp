// A test pack whose "chorus" module passes its input through and records the
// length of every engine run and the last tempo and transport it was given.
// Tests open the same library file that the shell loaded and read the record
// through the C functions below.
#include <atomic>
#include <cstring>

#include "engine/core/module.h"
#include "engine/packs/packs.h"

namespace {

constexpr int kMaxRuns = 4096;

struct Record {
    int runs[kMaxRuns] = {};
    std::atomic<int> count{0};
    double tempo = 0;
    double beats = -1;
    bool playing = false;
} gRecord;

class RunRecorder final : public orvane::Module {
public:
    void prepare(double, int) override {}
    void setParam(int, float) override {}
    void setTempo(double bpm) override { gRecord.tempo = bpm; }
    void setPosition(double beats, bool playing) override {
        gRecord.beats = beats;
        gRecord.playing = playing;
    }
    void process(const orvane::PortInputs& in, float* const* out, int frames) override {
        const int n = gRecord.count.load(std::memory_order_relaxed);
        if (n < kMaxRuns) {
            gRecord.runs[n] = frames;
            gRecord.count.store(n + 1, std::memory_order_release);
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                out[c][i] = in.connected[0] && in.ports[0] ? in.ports[0][c][i] : 0.0f;
    }
};

orvane::Module* createRecorder() { return new RunRecorder; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const orvane::PackManifest* orvane_pack_manifest() {
    static const orvane::PackModuleEntry modules[] = {{"chorus", &createRecorder}};
    static const orvane::PackManifest manifest = {
        "898378978c23a3cc", "run-recorder", nullptr, 1, modules, 0, nullptr};
    return &manifest;
}

// Copies up to `capacity` recorded run lengths into `out`; returns how many were recorded.
__attribute__((visibility("default"))) int orvane_test_runs(int* out, int capacity) {
    const int n = gRecord.count.load(std::memory_order_acquire);
    std::memcpy(out, gRecord.runs, sizeof(int) * static_cast<size_t>(n < capacity ? n : capacity));
    return n;
}

__attribute__((visibility("default"))) void orvane_test_runs_clear() {
    gRecord.count.store(0, std::memory_order_release);
}

__attribute__((visibility("default"))) void orvane_test_transport(double* tempo, double* beats,
                                                                  bool* playing) {
    *tempo = gRecord.tempo;
    *beats = gRecord.beats;
    *playing = gRecord.playing;
}
}

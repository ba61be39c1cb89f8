// Probe modules for engine tests: modules that record every call the engine
// makes to them, with settable latency, control value and meters.
//
// A ProbeBank holds test-only module types. Its lookup() is handed to the
// Engine constructor, so graphs of probe nodes compile without touching the
// type registry; names the bank does not know fall through to the registry.
//
// A probe sums its connected input ports, delays the sum by its latency and
// writes it to output o multiplied by (o + 1). Node data configures it:
// {"tag": text, "latency": samples, "control": value, "throw": text}.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/module.h"

namespace orvane::testing {

enum class ProbeOp {
    Prepare,
    Reset,
    SetParam,
    SetTempo,
    SetPosition,
    Process,
    Configure,
    NoteOn,
    NoteOff,
    PitchBend,
    ModWheel,
    AllNotesOff,
};

// One recorded call. Per op: Prepare {offset: largest run, value: rate};
// SetParam {index, value}; SetTempo {value}; SetPosition {value: beats,
// flag: playing}; Process {offset: frames, index: bit mask of connected
// ports}; NoteOn {index: note, value: velocity, offset}; NoteOff {index:
// note, offset}; PitchBend and ModWheel {value}.
struct ProbeCall {
    ProbeOp op = ProbeOp::Process;
    int index = 0;
    int offset = 0;
    double value = 0;
    bool flag = false;
};

// What one probe module recorded and what the test sets for it. Recording
// never allocates: calls beyond the capacity are counted in `dropped`.
class ProbeState {
public:
    explicit ProbeState(size_t capacity);

    std::string tag;
    int latency = 0;
    std::atomic<float> control{0.0f};
    std::array<std::atomic<float>, 4> meters{};
    std::atomic<bool> destroyed{false};
    // When set to a ProbeOp, the probe throws std::runtime_error("probe fault")
    // from that operation (Process, SetParam, NoteOn or Reset); -1 throws never.
    std::atomic<int> throwOn{-1};
    size_t dropped = 0;

    void record(const ProbeCall& call);
    const std::vector<ProbeCall>& calls() const { return calls_; }
    std::vector<ProbeCall> callsOf(ProbeOp op) const;
    size_t count(ProbeOp op) const;
    void clear() { calls_.clear(); }

private:
    std::vector<ProbeCall> calls_;
};

class ProbeBank {
public:
    // `callCapacity` calls are recorded per probe; 0 records nothing.
    explicit ProbeBank(size_t callCapacity = 4096);

    // Adds a test-only type; its factory makes probes that report to this
    // bank. Returns the stored type, whose address stays valid.
    const ModuleType& add(ModuleType type);
    // Type lookup for Engine: the bank's types first, then the registry.
    Engine::TypeLookup lookup() const;

    // The most recently created probe with this tag, or null.
    std::shared_ptr<ProbeState> find(const std::string& tag) const;
    // Every probe created so far, in creation order.
    std::vector<std::shared_ptr<ProbeState>> all() const;
    int created() const;
    int destroyed() const;

    // State shared by the bank, its types and its probes (defined in the .cpp).
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// A probe type with one input "in", one output and three settings:
// "level" (0 to 1, default 0), "mode" (choices "a", "b", "c", "d"; default 0)
// and "freq" (20 to 20000 Hz, default 1000; modulated on a log scale).
ModuleType probeType(const std::string& name);

}  // namespace orvane::testing

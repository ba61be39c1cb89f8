/*
 * Supplies modules that record the calls they receive and whose output can be worked out from
 * their input. ProbeBank::add gives a type a factory that creates a ProbeState, files it in the
 * bank's shared data and hands it to a new ProbeModule. The module writes to that state, and tests
 * reach it through find or all, even after the module is gone. The bank's mutex guards the lists
 * of types and states, not what a state contains.
 */
#include "engine/testing/probe_module.h"

#include <algorithm>
#include <stdexcept>

namespace orvane::testing {

// Owned jointly by the bank, its lookup functions and the probe modules, so a module that outlives
// the ProbeBank can still count its destruction.
struct ProbeBank::Shared {
    explicit Shared(size_t capacity) : callCapacity(capacity) {}

    const size_t callCapacity;
    mutable std::mutex mutex;
    // A deque keeps references to its elements valid when more are appended; add and lookup both
    // hand out such references.
    std::deque<ModuleType> types;
    std::vector<std::shared_ptr<ProbeState>> states;
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
};

namespace {

class ProbeModule final : public Module {
public:
    ProbeModule(std::shared_ptr<ProbeState> state, std::shared_ptr<ProbeBank::Shared> bank)
        : state_(std::move(state)), bank_(std::move(bank)) {}

    ~ProbeModule() override {
        state_->destroyed = true;
        ++bank_->destroyed;
    }

    // Fixes the buffer sizes: run must not be given more than `maxFrames` frames, and a latency
    // changed by configure alters the actual delay only at the next prepare, though latencySamples
    // reports it at once.
    void prepare(double sampleRate, int maxFrames) override {
        state_->record({ProbeOp::Prepare, 0, maxFrames, sampleRate, false});
        for (auto& ch : sum_) ch.assign(static_cast<size_t>(maxFrames), 0.0f);
        // The ring follows the latency the probe reports, even an invalid one.
        const int delay = std::max(state_->latency, 0);
        // A latency of 0 gives a ring of one sample, which is written and read back in the same
        // step.
        for (auto& ch : ring_) ch.assign(static_cast<size_t>(delay) + 1, 0.0f);
        pos_ = 0;
    }
    void reset() override {
        state_->record({ProbeOp::Reset});
        // The call is recorded before the fault is raised, so a test still sees the call that
        // threw.
        faultAt(ProbeOp::Reset);
        // The write position can stay where it is, because a ring of zeros reads the same from
        // anywhere.
        for (auto& ch : ring_) std::fill(ch.begin(), ch.end(), 0.0f);
    }
    int latencySamples() const override { return state_->latency; }
    void setParam(int index, float value) override {
        state_->record({ProbeOp::SetParam, index, 0, value, false});
        faultAt(ProbeOp::SetParam);
    }
    void setTempo(double bpm) override { state_->record({ProbeOp::SetTempo, 0, 0, bpm, false}); }
    void setPosition(double beats, bool playing) override {
        state_->record({ProbeOp::SetPosition, 0, 0, beats, playing});
    }

    void process(const PortInputs& in, float* const* out, int frames) override {
        // A single output is passed as a list of one, so both entry points share run.
        run(in, &out, 1, frames);
    }
    void processOutputs(const PortInputs& in, float* const* const* outs, int outputCount,
                        int frames) override {
        run(in, outs, outputCount, frames);
    }

    float control() const override { return state_->control.load(); }
    float meter(int index) const override {
        return index >= 0 && index < 4 ? state_->meters[index].load() : 0.0f;
    }
    void configure(const nlohmann::json& data, const std::string& projectDir) override {
        (void)projectDir;
        state_->record({ProbeOp::Configure});
        if (!data.is_object()) return;
        // Thrown before the other keys are read, so a faulting configure leaves the tag, latency
        // and control as they were.
        if (data.contains("throw")) throw std::runtime_error(data["throw"].get<std::string>());
        if (data.contains("tag")) state_->tag = data["tag"].get<std::string>();
        if (data.contains("latency")) state_->latency = data["latency"].get<int>();
        if (data.contains("control")) state_->control = data["control"].get<float>();
    }
    void noteOn(int note, float velocity, int offset) override {
        state_->record({ProbeOp::NoteOn, note, offset, velocity, false});
        faultAt(ProbeOp::NoteOn);
    }
    void noteOff(int note, int offset) override {
        state_->record({ProbeOp::NoteOff, note, offset, 0, false});
    }
    void pitchBend(float bend) override { state_->record({ProbeOp::PitchBend, 0, 0, bend, false}); }
    void modWheel(float amount) override {
        state_->record({ProbeOp::ModWheel, 0, 0, amount, false});
    }
    void allNotesOff() override { state_->record({ProbeOp::AllNotesOff}); }

private:
    // Throws on every call of the kind whose number is in `throwOn`, until that value is changed.
    void faultAt(ProbeOp op) const {
        if (state_->throwOn.load() == static_cast<int>(op)) throw std::runtime_error("probe fault");
    }

    void run(const PortInputs& in, float* const* const* outs, int outputCount, int frames) {
        // Bit p stands for port p: ports 0 and 2 connected give 5. The mask takes the place of the
        // index in the recorded call.
        int mask = 0;
        for (int p = 0; p < 4; ++p)
            if (in.connected[p]) mask |= 1 << p;
        state_->record({ProbeOp::Process, mask, frames, 0, false});
        faultAt(ProbeOp::Process);
        // Both channels are summed into the module's own buffers before any output is written, so
        // an output may share memory with an input.
        for (int c = 0; c < 2; ++c) {
            float* sum = sum_[c].data();
            std::fill(sum, sum + frames, 0.0f);
            for (int p = 0; p < 4; ++p)
                if (in.connected[p] && in.ports[p])
                    for (int i = 0; i < frames; ++i) sum[i] += in.ports[p][c][i];
            // Delay by the latency through a ring of latency + 1 samples.
            std::vector<float>& ring = ring_[c];
            const int size = static_cast<int>(ring.size());
            // Each channel starts from the same position; `pos_` moves on only after both are
            // done.
            int w = pos_;
            for (int i = 0; i < frames; ++i) {
                ring[w] = sum[i];
                // The slot written `size - 1` steps ago. With a latency of 3 the ring has 4 slots,
                // and writing slot 1 gives 1 - 3 = -2, which wraps to slot 2.
                int r = w - (size - 1);
                if (r < 0) r += size;
                sum[i] = ring[r];
                if (++w == size) w = 0;
            }
        }
        pos_ = (pos_ + frames) % static_cast<int>(ring_[0].size());
        // Output o carries the signal times o + 1, so the second output is twice the first and
        // tests can tell them apart.
        for (int o = 0; o < outputCount; ++o)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    outs[o][c][i] = sum_[c][i] * static_cast<float>(o + 1);
    }

    std::shared_ptr<ProbeState> state_;
    std::shared_ptr<ProbeBank::Shared> bank_;
    std::vector<float> sum_[2];
    std::vector<float> ring_[2];
    int pos_ = 0;
};

}  // namespace

ProbeState::ProbeState(size_t capacity) { calls_.reserve(capacity); }

// Never grows the vector past the capacity reserved at construction, so recording does not
// allocate during audio calls. Calls beyond that are only counted in `dropped`.
void ProbeState::record(const ProbeCall& call) {
    if (calls_.size() < calls_.capacity())
        calls_.push_back(call);
    else
        ++dropped;
}

std::vector<ProbeCall> ProbeState::callsOf(ProbeOp op) const {
    std::vector<ProbeCall> out;
    for (const ProbeCall& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}

size_t ProbeState::count(ProbeOp op) const {
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                             [&](const ProbeCall& c) { return c.op == op; }));
}

ProbeBank::ProbeBank(size_t callCapacity) : shared_(std::make_shared<Shared>(callCapacity)) {}

const ModuleType& ProbeBank::add(ModuleType type) {
    // The factory is stored inside Shared, so a strong pointer here would form a cycle and Shared
    // would never be freed.
    std::weak_ptr<Shared> weak = shared_;
    type.create = [weak]() -> std::unique_ptr<Module> {
        std::shared_ptr<Shared> bank = weak.lock();
        auto state = std::make_shared<ProbeState>(bank->callCapacity);
        {
            // The state is filed before the module exists, so find and all can return it from then
            // on.
            std::lock_guard<std::mutex> lock(bank->mutex);
            bank->states.push_back(state);
        }
        ++bank->created;
        return std::make_unique<ProbeModule>(std::move(state), std::move(bank));
    };
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->types.push_back(std::move(type));
    return shared_->types.back();
}

// The returned function holds Shared strongly, which keeps the types and their factories usable
// for as long as the function exists.
Engine::TypeLookup ProbeBank::lookup() const {
    std::shared_ptr<Shared> shared = shared_;
    return [shared](const std::string& name) -> const ModuleType* {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // The first type added under a name wins, and a bank type hides one that
            // findModuleType would give for the same name.
            for (const ModuleType& t : shared->types)
                if (t.name == name) return &t;
        }
        return findModuleType(name);
    };
}

std::shared_ptr<ProbeState> ProbeBank::find(const std::string& tag) const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Searches from the newest state, so when a module has been created again with the same tag,
    // the latest one is found.
    for (auto it = shared_->states.rbegin(); it != shared_->states.rend(); ++it)
        if ((*it)->tag == tag) return *it;
    return nullptr;
}

// Copies the list under the lock, but the states in it are the live ones that modules write to.
std::vector<std::shared_ptr<ProbeState>> ProbeBank::all() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->states;
}

int ProbeBank::created() const { return shared_->created.load(); }
int ProbeBank::destroyed() const { return shared_->destroyed.load(); }

ModuleType probeType(const std::string& name) {
    ModuleType t;
    t.name = name;
    t.description = "test probe";
    ParamDesc level;
    level.name = "level";
    level.min = 0.0f;
    level.max = 1.0f;
    level.defaultValue = 0.0f;
    ParamDesc mode;
    mode.name = "mode";
    mode.min = 0.0f;
    mode.max = 3.0f;
    // Four choices match the range 0 to 3, one whole value for each.
    mode.choices = {"a", "b", "c", "d"};
    ParamDesc freq;
    freq.name = "freq";
    freq.min = 20.0f;
    freq.max = 20000.0f;
    freq.defaultValue = 1000.0f;
    freq.unit = "Hz";
    // This order sets the indexes that setParam records: level 0, mode 1, freq 2. Settings added
    // later, such as "size" in "fixedp", follow from 3.
    t.params = {level, mode, freq};
    return t;
}

}  // namespace orvane::testing

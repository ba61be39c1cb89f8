// A CLAP host for tests: loads a built shell with dlopen (or takes an entry
// in the same program) and drives it as a DAW does. It records every host
// call, can refuse extensions and timers, builds input event lists, collects
// output events, runs blocks of audio, and streams state a few bytes at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plugin/clap/clap_abi.h"

namespace orvane::plugin::testing {

// Input events as the host hands them over: copies of event records, in order.
class InputEvents {
public:
    InputEvents();
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    template <typename Event>
    void add(const Event& event) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&event);
        records_.emplace_back(bytes, bytes + sizeof(Event));
    }
    void clear() { records_.clear(); }
    const ClapInputEvents* list() const { return &list_; }

private:
    std::vector<std::vector<unsigned char>> records_;
    ClapInputEvents list_{};
};

// Output events collected from the plug-in; refuses pushes beyond `capacity`.
class OutputEvents {
public:
    explicit OutputEvents(std::size_t capacity = 4096);
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;

    const ClapOutputEvents* list() const { return &list_; }
    std::size_t size() const { return records_.size(); }
    const ClapEventHeader& header(std::size_t i) const;
    template <typename Event>
    const Event& as(std::size_t i) const {
        return *reinterpret_cast<const Event*>(records_.at(i).data());
    }
    void clear() { records_.clear(); }

private:
    std::vector<std::vector<unsigned char>> records_;
    std::size_t capacity_;
    ClapOutputEvents list_{};
};

// Event record helpers with every field set as hosts set them.
ClapEventNote noteEvent(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity);
ClapEventMidi midiEvent(std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                        std::uint8_t data2);
ClapEventParamValue paramEvent(std::uint32_t time, std::uint32_t paramId, double value);

// A block with one stereo output buffer, built once, for calling `process`
// directly in a loop without the host allocating anything per call.
struct StereoOutputBlock {
    explicit StereoOutputBlock(std::uint32_t frames, const InputEvents* events = nullptr,
                               OutputEvents* out = nullptr);
    StereoOutputBlock(const StereoOutputBlock&) = delete;
    StereoOutputBlock& operator=(const StereoOutputBlock&) = delete;

    std::vector<float> left, right;
    float* channels[2] = {};
    ClapAudioBuffer output{};
    ClapProcess process{};
};

struct HostOptions {
    std::set<std::string> refusedExtensions;  // asked ids answered with null
    bool refuseTimers = false;                // register_timer answers false
    // latency.changed deactivates and activates the plug-in again at once,
    // inside the call, as some DAWs do.
    bool restartOnLatencyChange = false;
};

class TestHost {
public:
    explicit TestHost(HostOptions options = {});
    ~TestHost();  // destroys the plug-in, calls deinit and closes the library
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // dlopen + clap_entry.init(path). False with `error()` set on failure.
    bool load(const std::string& path);
    // Uses an entry of this program instead of a library.
    bool useEntry(const ClapPluginEntry* entry, const std::string& path);
    const std::string& error() const { return error_; }
    // The host record, for plug-in objects made in the test program itself.
    const ClapHost* host() const { return &host_; }

    const ClapPluginEntry* entry() const { return entry_; }
    const ClapPluginFactory* factory() const;
    const ClapPluginDescriptor* descriptor() const;
    std::vector<std::string> features() const;

    // Creates the factory's first plug-in (or `id`) and calls its init.
    bool createPlugin(const std::string& id = {});
    void destroyPlugin();
    const ClapPlugin* plugin() const { return plugin_; }
    template <typename T>
    const T* extension(const char* id) const {
        return plugin_ ? static_cast<const T*>(plugin_->getExtension(plugin_, id)) : nullptr;
    }

    bool activate(double rate = 48000, std::uint32_t minFrames = 1, std::uint32_t maxFrames = 4096);
    void deactivate();

    // One block: `inputs[b][c]` / `outputs[b][c]` are the channels of buffer b.
    struct Block {
        std::uint32_t frames = 0;
        std::vector<std::vector<std::vector<float>>> inputs;
        std::vector<std::vector<std::vector<float>>> outputs;
        const ClapEventTransport* transport = nullptr;
        const InputEvents* events = nullptr;
        OutputEvents* out = nullptr;
    };
    std::int32_t process(Block& block);
    // A block of `frames` with one stereo output and `inputs` stereo inputs
    // of quiet noise (within ±0.25, the same on both channels) drawn from
    // `seed`, as a DAW plays a track into an effect.
    static Block noiseBlock(std::uint32_t frames, std::uint32_t inputs, std::uint32_t& seed);

    // State through streams that move at most `chunk` bytes per call.
    bool saveState(std::string& text, std::size_t chunk = 7);
    bool loadState(const std::string& text, std::size_t chunk = 3, bool failRead = false);

    // Host calls seen so far, e.g. "request_flush", "rescan 8", "register_timer 30".
    std::vector<std::string> calls() const;
    std::size_t count(const std::string& call) const;
    void clearCalls();
    // Host main-thread rules broken by the plug-in (e.g. a request_flush from another thread).
    const std::vector<std::string>& violations() const { return violations_; }

    // Fires the plug-in's registered timers / reports its fds readable.
    void fireTimers();
    void serveFds();
    // Runs the host's main-thread loop for `milliseconds`: waits on the
    // registered fds and reports the readable ones, and fires each timer
    // when its period has passed.
    void runLoop(int milliseconds);
    const std::map<std::uint32_t, std::uint32_t>& timers() const { return timers_; }
    const std::set<int>& fds() const { return fds_; }

private:
    static TestHost& of(const ClapHost* host);
    void record(std::string call);

    HostOptions options_;
    ClapHost host_{};
    void* library_ = nullptr;
    const ClapPluginEntry* entry_ = nullptr;
    bool entryInitialised_ = false;
    const ClapPlugin* plugin_ = nullptr;
    bool active_ = false;
    struct ActivateArgs {
        double rate = 48000;
        std::uint32_t minFrames = 1, maxFrames = 4096;
    } activateArgs_;
    int latencyDepth_ = 0;  // latency.changed calls in progress
    std::string error_;
    mutable std::mutex callsMutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> violations_;
    std::map<std::uint32_t, std::uint32_t> timers_;  // id -> period
    std::uint32_t nextTimer_ = 7;
    std::set<int> fds_;
    std::thread::id mainThread_;

    ClapHostParams params_{};
    ClapHostLatency latency_{};
    ClapHostState state_{};
    ClapHostTimerSupport timerSupport_{};
    ClapHostPosixFdSupport fdSupport_{};
    ClapHostThreadCheck threadCheck_{};
    ClapHostLog log_{};
    ClapHostPresetLoad presetLoad_{};
};

}  // namespace orvane::plugin::testing

/*
 * Plays the part of an output system in memory. The backend, its devices and their streams share
 * one locked state, which lives until the last of them is gone. Building a stream on a device
 * files its callbacks in a list, starting it marks the entry, and destroying the stream object
 * removes it. Tests then pull audio or report errors through the newest started entry. Those two
 * callbacks are copied under the lock and run after it is released, so they may call back into the
 * fake.
 */
#include "studio/src/audio/fake_backend.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace orvane_studio::audio {

struct FakeBackend::State {
    mutable std::mutex lock;
    std::condition_variable released;
    std::vector<DeviceSpec> devices;
    std::optional<std::size_t> default_index;
    std::optional<std::string> listing_error;
    // Stays true once set: builds on a hanging device after the first release no longer block.
    bool hangs_released = false;
    int builds = 0;
    int next_id = 0;

    struct Live {
        int id;
        StreamInfo info;
        bool started = false;
        RenderCallback render;
        StreamErrorCallback error;
    };
    std::vector<Live> streams;

    // The caller must hold `lock`, and the pointer is good only while it does, since adding or
    // erasing a stream moves entries. The search runs backwards so the newest started stream wins:
    // with 0 and 1 both started it finds 1, and 0 again once 1 is destroyed.
    Live* playing() {
        for (auto it = streams.rbegin(); it != streams.rend(); ++it)
            if (it->started) return &*it;
        return nullptr;
    }
};

namespace {

class FakeStream final : public Stream {
public:
    FakeStream(std::shared_ptr<FakeBackend::State> state, int id, std::optional<std::string> fail)
        : state_(std::move(state)), id_(id), fail_(std::move(fail)) {}

    ~FakeStream() override {
        // Declared before the guard, so it is destroyed after the lock is released. Whatever the
        // render callback captured can then be torn down without this thread holding the mutex.
        RenderCallback dropped;
        const std::lock_guard<std::mutex> hold(state_->lock);
        auto& streams = state_->streams;
        for (auto it = streams.begin(); it != streams.end(); ++it)
            if (it->id == id_) {
                dropped = std::move(it->render);
                streams.erase(it);
                break;
            }
    }

    std::optional<Error> start() override {
        // A stream that fails to start keeps its entry until it is destroyed: live_streams()
        // counts it, playing() passes over it.
        if (fail_) return Error{*fail_};
        const std::lock_guard<std::mutex> hold(state_->lock);
        for (auto& live : state_->streams)
            if (live.id == id_) live.started = true;
        return std::nullopt;
    }

private:
    std::shared_ptr<FakeBackend::State> state_;
    int id_;
    std::optional<std::string> fail_;
};

class FakeDevice final : public Device {
public:
    // Holds its own copy of the spec, so a later set_devices() does not change a device already
    // handed out.
    FakeDevice(std::shared_ptr<FakeBackend::State> state, FakeBackend::DeviceSpec spec)
        : state_(std::move(state)), spec_(std::move(spec)) {}

    std::optional<std::string> name() override { return spec_.name; }
    bool can_output() override { return spec_.output; }

    Result<OutputConfig> default_output_config() override {
        if (spec_.config_error) return Error{*spec_.config_error};
        return spec_.config;
    }

    Result<std::vector<ConfigRange>> output_config_ranges() override {
        if (spec_.ranges_error) return Error{*spec_.ranges_error};
        return spec_.ranges;
    }

    Result<std::unique_ptr<Stream>> build_output_stream(std::uint16_t channels, std::uint32_t rate,
                                                        RenderCallback render,
                                                        StreamErrorCallback error) override {
        std::unique_lock<std::mutex> hold(state_->lock);
        // Waiting gives up the lock, so the test can still query the fake and call release_hangs()
        // while a build is blocked.
        if (spec_.hangs) state_->released.wait(hold, [&] { return state_->hangs_released; });
        // Counted after the wait but before the scripted failure: a blocked build is not counted
        // yet, a failed one is.
        ++state_->builds;
        if (spec_.build_error) return Error{*spec_.build_error};
        const int id = state_->next_id++;
        // The entry is live from here on, but it does not play until start() sets its flag.
        state_->streams.push_back(
            {id, {spec_.name, channels, rate}, false, std::move(render), std::move(error)});
        return std::unique_ptr<Stream>(std::make_unique<FakeStream>(state_, id, spec_.start_error));
    }

private:
    std::shared_ptr<FakeBackend::State> state_;
    FakeBackend::DeviceSpec spec_;
};

}  // namespace

FakeBackend::FakeBackend() : state_(std::make_shared<State>()) {}

// Frees threads still blocked in a build. They go on with the state their device shares, which
// outlives this object.
FakeBackend::~FakeBackend() { release_hangs(); }

void FakeBackend::set_devices(std::vector<DeviceSpec> devices,
                              std::optional<std::size_t> default_index) {
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->devices = std::move(devices);
    state_->default_index = default_index;
}

void FakeBackend::fail_listing(std::optional<std::string> text) {
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->listing_error = std::move(text);
}

void FakeBackend::release_hangs() {
    {
        // The flag changes under the lock so that a builder cannot check it, miss the change and
        // then sleep through the notification.
        const std::lock_guard<std::mutex> hold(state_->lock);
        state_->hangs_released = true;
    }
    state_->released.notify_all();
}

int FakeBackend::live_streams() const {
    const std::lock_guard<std::mutex> hold(state_->lock);
    return static_cast<int>(state_->streams.size());
}

std::optional<FakeBackend::StreamInfo> FakeBackend::playing() const {
    const std::lock_guard<std::mutex> hold(state_->lock);
    if (auto* live = state_->playing()) return live->info;
    return std::nullopt;
}

int FakeBackend::builds() const {
    const std::lock_guard<std::mutex> hold(state_->lock);
    return state_->builds;
}

std::vector<float> FakeBackend::render(std::size_t frames, float fill) {
    RenderCallback callback;
    std::uint16_t channels = 0;
    {
        const std::lock_guard<std::mutex> hold(state_->lock);
        auto* live = state_->playing();
        if (!live) return {};
        callback = live->render;
        channels = live->info.channels;
    }
    // The buffer holds every channel: 4 frames on 2 channels make 8 samples. A sample that still
    // equals `fill` afterwards was probably never written by the callback.
    std::vector<float> buffer(frames * channels, fill);
    callback(buffer.data(), buffer.size());
    return buffer;
}

void FakeBackend::stream_error(const std::string& text) {
    StreamErrorCallback callback;
    {
        const std::lock_guard<std::mutex> hold(state_->lock);
        if (auto* live = state_->playing()) callback = live->error;
    }
    // Empty when no stream plays, and then the report is dropped.
    if (callback) callback(text);
}

std::shared_ptr<Device> FakeBackend::default_output_device() {
    const std::lock_guard<std::mutex> hold(state_->lock);
    const auto index = state_->default_index;
    // An index past the end of the list counts as no default device.
    if (!index || *index >= state_->devices.size()) return nullptr;
    return std::make_shared<FakeDevice>(state_, state_->devices[*index]);
}

Result<std::vector<std::shared_ptr<Device>>> FakeBackend::devices() {
    const std::lock_guard<std::mutex> hold(state_->lock);
    // Only the listing fails; default_output_device() does not look at this error.
    if (state_->listing_error) return Error{*state_->listing_error};
    std::vector<std::shared_ptr<Device>> list;
    for (const auto& spec : state_->devices)
        list.push_back(std::make_shared<FakeDevice>(state_, spec));
    return list;
}

}  // namespace orvane_studio::audio

/*
 * Plays the host's side of CLAP so that tests can drive a plug-in without a real one. The usual
 * path is load, createPlugin, activate, process and destroyPlugin, and the destructor takes down
 * what is left in reverse order. Calls from the plug-in arrive through C function pointers, find
 * their TestHost through hostData and are noted in one list under a mutex. Broken host rules go to
 * a separate list of violations and do not stop the run. The event lists and state streams work
 * the same way, with a ctx pointer leading back to the C++ object.
 */
#include "plugin/testing/clap_test_host.h"

#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "plugin/testing/shared_library.h"

namespace orvane::plugin::testing {

// ---- event lists ----

InputEvents::InputEvents() {
    // The callbacks are lambdas without captures, as they must convert to C function pointers, and
    // reach the object through ctx. The list is therefore valid only while this object stays where
    // it is.
    list_.ctx = this;
    list_.size = [](const ClapInputEvents* list) {
        return static_cast<std::uint32_t>(static_cast<InputEvents*>(list->ctx)->records_.size());
    };
    list_.get = [](const ClapInputEvents* list, std::uint32_t index) -> const ClapEventHeader* {
        auto& records = static_cast<InputEvents*>(list->ctx)->records_;
        if (index >= records.size()) return nullptr;
        // Each event is kept as its raw bytes, so notes, MIDI and parameter events of different
        // sizes fit in one list; the reader tells them apart by the header.
        return reinterpret_cast<const ClapEventHeader*>(records[index].data());
    };
}

OutputEvents::OutputEvents(std::size_t capacity) : capacity_(capacity) {
    list_.ctx = this;
    list_.tryPush = [](const ClapOutputEvents* list, const ClapEventHeader* event) {
        auto* self = static_cast<OutputEvents*>(list->ctx);
        // A full list answers false, which lets a test see how the plug-in deals with an event the
        // host does not take.
        if (!event || self->records_.size() >= self->capacity_) return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(event);
        // Copies the whole event by the size in its header, not just the header, so the plug-in
        // may reuse its own event after the call.
        self->records_.emplace_back(bytes, bytes + event->size);
        return true;
    };
}

// Throws std::out_of_range for an index past the end. The reference points into the stored record
// and lasts as long as that record.
const ClapEventHeader& OutputEvents::header(std::size_t i) const {
    return *reinterpret_cast<const ClapEventHeader*>(records_.at(i).data());
}

// Makes a note event on port 0, channel 0; `type` decides between note on and note off. The note
// id of -1 means that none is given, so the plug-in matches notes by key.
ClapEventNote noteEvent(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity) {
    ClapEventNote e{};
    e.header = {sizeof(ClapEventNote), time, kClapCoreEventSpace, type, 0};
    e.noteId = -1;
    e.portIndex = 0;
    e.channel = 0;
    e.key = key;
    e.velocity = velocity;
    return e;
}

// The low four bits of `status` hold the channel: 0x90 is a note-on for the first channel and 0x91
// for the second. The bytes are passed on unchecked.
ClapEventMidi midiEvent(std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                        std::uint8_t data2) {
    ClapEventMidi e{};
    e.header = {sizeof(ClapEventMidi), time, kClapCoreEventSpace, kClapMidi, 0};
    e.portIndex = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return e;
}

ClapEventParamValue paramEvent(std::uint32_t time, std::uint32_t paramId, double value) {
    ClapEventParamValue e{};
    e.header = {sizeof(ClapEventParamValue), time, kClapCoreEventSpace, kClapParamValue, 0};
    e.paramId = paramId;
    // In CLAP, -1 is a wildcard. With all four fields at -1 the value applies to the parameter as
    // a whole, not to one note, port, channel or key.
    e.noteId = -1;
    e.portIndex = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return e;
}

StereoOutputBlock::StereoOutputBlock(std::uint32_t frames, const InputEvents* events,
                                     OutputEvents* out)
    : left(frames), right(frames) {
    // `process` points to `output`, which points to `channels`, which point into `left` and
    // `right`, all members of this object. The block must stay in place and its vectors must keep
    // their size for as long as it is used.
    channels[0] = left.data();
    channels[1] = right.data();
    output.data32 = channels;
    output.channelCount = 2;
    // -1 tells the plug-in that no steady sample time is available.
    process.steadyTime = -1;
    process.framesCount = frames;
    process.audioOutputs = &output;
    process.audioOutputsCount = 1;
    process.inEvents = events ? events->list() : nullptr;
    process.outEvents = out ? out->list() : nullptr;
}

// ---- host ----

TestHost& TestHost::of(const ClapHost* host) { return *static_cast<TestHost*>(host->hostData); }

// May run on any thread, hence the lock. A call such as "rescan 1" from a thread other than the
// one that built the host also leaves the violation "rescan 1 off the main thread". The move comes
// last because the violation text is built from the same string.
void TestHost::record(std::string call) {
    std::lock_guard<std::mutex> lock(callsMutex_);
    if (std::this_thread::get_id() != mainThread_ && call != "log")
        violations_.push_back(call + " off the main thread");
    calls_.push_back(std::move(call));
}

// Returns a copy made under the lock, so the caller can go through it while other threads go on
// recording.
std::vector<std::string> TestHost::calls() const {
    std::lock_guard<std::mutex> lock(callsMutex_);
    return calls_;
}

void TestHost::clearCalls() {
    std::lock_guard<std::mutex> lock(callsMutex_);
    calls_.clear();
}

// Compares whole strings, arguments included: "rescan 1" finds only rescans with flag 1, and
// "rescan" alone finds none.
std::size_t TestHost::count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(callsMutex_);
    return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), call));
}

TestHost::TestHost(HostOptions options)
    : options_(std::move(options)), mainThread_(std::this_thread::get_id()) {
    host_.clapVersion = kClapVersion;
    // `of` reads this pointer back in each callback, so the host must outlive the plug-in and stay
    // at its address.
    host_.hostData = this;
    host_.name = "Orvane test host";
    host_.vendor = "Orvane";
    host_.url = "";
    host_.version = "1.0";
    host_.getExtension = [](const ClapHost* h, const char* id) -> const void* {
        TestHost& self = of(h);
        self.record(std::string("get_extension ") + id);
        // Lets a test play a host that lacks an extension. The query has been recorded by then, so
        // the test can still see that the plug-in asked.
        if (self.options_.refusedExtensions.count(id)) return nullptr;
        const std::string name = id;
        if (name == clap_id::kParams) return &self.params_;
        if (name == clap_id::kLatency) return &self.latency_;
        if (name == clap_id::kState) return &self.state_;
        if (name == clap_id::kTimerSupport) return &self.timerSupport_;
        if (name == clap_id::kPosixFdSupport) return &self.fdSupport_;
        if (name == clap_id::kThreadCheck) return &self.threadCheck_;
        if (name == clap_id::kLog) return &self.log_;
        if (name == clap_id::kPresetLoad) return &self.presetLoad_;
        return nullptr;
    };
    host_.requestRestart = [](const ClapHost* h) { of(h).record("request_restart"); };
    host_.requestProcess = [](const ClapHost* h) { of(h).record("request_process"); };
    host_.requestCallback = [](const ClapHost* h) { of(h).record("request_callback"); };

    params_.rescan = [](const ClapHost* h, std::uint32_t flags) {
        of(h).record("rescan " + std::to_string(flags));
    };
    params_.clear = [](const ClapHost* h, std::uint32_t, std::uint32_t) { of(h).record("clear"); };
    params_.requestFlush = [](const ClapHost* h) { of(h).record("request_flush"); };
    latency_.changed = [](const ClapHost* h) {
        TestHost& self = of(h);
        self.record("latency_changed");
        // active_ becomes true only after the plug-in's activate has returned, so a change
        // reported from inside activate is allowed and one reported later, while it runs, is
        // noted.
        if (self.active_) self.violations_.push_back("latency changed while active");
        if (!self.options_.restartOnLatencyChange || !self.plugin_) return;
        // A plug-in that reports its latency again from the nested activate
        // would recurse without end; a few levels show it.
        if (self.latencyDepth_ >= 4) {
            // Stops the chain here, so the test ends with a violation to read and not with a stack
            // overflow.
            self.violations_.push_back("latency.changed recursing through activate");
            return;
        }
        // Raised only around the nested restart and lowered after it, so the counter measures
        // depth; reports that follow one another do not add up.
        ++self.latencyDepth_;
        // The restart repeats the rate and frame limits of the last TestHost::activate, which
        // stores them before it calls the plug-in.
        const ActivateArgs args = self.activateArgs_;
        self.plugin_->deactivate(self.plugin_);
        if (!self.plugin_->activate(self.plugin_, args.rate, args.minFrames, args.maxFrames))
            self.violations_.push_back("activate failed inside latency.changed");
        --self.latencyDepth_;
    };
    state_.markDirty = [](const ClapHost* h) { of(h).record("mark_dirty"); };
    timerSupport_.registerTimer = [](const ClapHost* h, std::uint32_t period, std::uint32_t* id) {
        TestHost& self = of(h);
        // Noted before the refusal below, so a test can count attempts even when the host gives no
        // timers. A null id pointer is refused too, as there is nowhere to put the id.
        self.record("register_timer " + std::to_string(period));
        if (self.options_.refuseTimers || !id) return false;
        *id = self.nextTimer_++;
        self.timers_[*id] = period;
        return true;
    };
    timerSupport_.unregisterTimer = [](const ClapHost* h, std::uint32_t id) {
        TestHost& self = of(h);
        self.record("unregister_timer " + std::to_string(id));
        // False for an id that is not registered, for example when a timer is removed twice.
        return self.timers_.erase(id) == 1;
    };
    fdSupport_.registerFd = [](const ClapHost* h, int fd, std::uint32_t flags) {
        TestHost& self = of(h);
        self.record("register_fd " + std::to_string(flags));
        // insert reports whether the descriptor was new, so a second registration of the same one
        // returns false.
        return self.fds_.insert(fd).second;
    };
    fdSupport_.modifyFd = [](const ClapHost* h, int fd, std::uint32_t) {
        of(h).record("modify_fd");
        return of(h).fds_.count(fd) == 1;
    };
    fdSupport_.unregisterFd = [](const ClapHost* h, int fd) {
        TestHost& self = of(h);
        self.record("unregister_fd");
        return self.fds_.erase(fd) == 1;
    };
    threadCheck_.isMainThread = [](const ClapHost* h) {
        return std::this_thread::get_id() == of(h).mainThread_;
    };
    // The host keeps no list of audio threads: any thread but its own counts as one, and its own
    // does not, even while it calls process.
    threadCheck_.isAudioThread = [](const ClapHost* h) {
        return std::this_thread::get_id() != of(h).mainThread_;
    };
    presetLoad_.onError = [](const ClapHost* h, std::uint32_t kind, const char* location,
                             const char* key, std::int32_t, const char* message) {
        // Null strings become readable text: kind 1 with no location, key "x" and message "y"
        // gives "preset_load_error 1 - x: y".
        of(h).record("preset_load_error " + std::to_string(kind) + " " +
                     (location ? location : "-") + " " + (key ? key : "-") + ": " +
                     (message ? message : ""));
    };
    presetLoad_.loaded = [](const ClapHost* h, std::uint32_t, const char*, const char*) {
        of(h).record("preset_loaded");
    };
    log_.log = [](const ClapHost* h, std::int32_t, const char* message) {
        of(h).record(std::string("log ") + (message ? message : ""));
    };
}

// The order is forced: the plug-in must be gone before its entry is shut down, and the library is
// closed last because all the function pointers used before lead into it.
TestHost::~TestHost() {
    destroyPlugin();
    // init and deinit come in pairs, so an entry whose init failed or was never reached gets no
    // deinit.
    if (entry_ && entryInitialised_) entry_->deinit();
    if (library_) closeSharedLibrary(library_);
}

bool TestHost::load(const std::string& path) {
    library_ = openSharedLibrary(path, error_);
    if (!library_) return false;
    const auto* entry =
        static_cast<const ClapPluginEntry*>(sharedLibrarySymbol(library_, "clap_entry"));
    // The library stays open on this path; the destructor closes it.
    if (!entry) {
        error_ = "no clap_entry in " + path;
        return false;
    }
    return useEntry(entry, path);
}

// Checks and starts an entry that is already in memory. It needs no library handle, and `path`
// serves only as the argument of init and in error texts.
bool TestHost::useEntry(const ClapPluginEntry* entry, const std::string& path) {
    entry_ = entry;
    // Tested before init, because the other fields can be relied on only within the same major
    // version.
    if (entry->clapVersion.major != 1) {
        error_ = "unsupported CLAP version";
        return false;
    }
    entryInitialised_ = entry->init(path.c_str());
    if (!entryInitialised_) error_ = "init of " + path + " failed";
    return entryInitialised_;
}

const ClapPluginFactory* TestHost::factory() const {
    if (!entry_) return nullptr;
    return static_cast<const ClapPluginFactory*>(entry_->getFactory(clap_id::kPluginFactory));
}

// Always the first plug-in the factory offers; null when no entry is set, or when it has no
// factory.
const ClapPluginDescriptor* TestHost::descriptor() const {
    const ClapPluginFactory* f = factory();
    return f ? f->getPluginDescriptor(f, 0) : nullptr;
}

std::vector<std::string> TestHost::features() const {
    std::vector<std::string> out;
    const ClapPluginDescriptor* d = descriptor();
    // CLAP ends the feature array with a null pointer instead of giving a count, and that pointer
    // stops the loop.
    if (d && d->features)
        for (const char* const* f = d->features; *f; ++f) out.emplace_back(*f);
    return out;
}

// An empty id takes the first plug-in in the factory. Failures return false and leave the reason
// in error_.
bool TestHost::createPlugin(const std::string& id) {
    const ClapPluginFactory* f = factory();
    const ClapPluginDescriptor* d = descriptor();
    if (!f || !d) {
        error_ = "no plug-in offered";
        return false;
    }
    // A plug-in may not call the host before its init. Comparing the number of recorded calls
    // before and after creation finds such a call, which is noted as a violation and does not fail
    // the creation.
    const std::size_t before = calls().size();
    plugin_ = f->createPlugin(f, &host_, id.empty() ? d->id : id.c_str());
    if (!plugin_) {
        error_ = "create failed";
        return false;
    }
    if (calls().size() != before) violations_.push_back("host called inside create");
    // plugin_ stays set when init fails, so destroyPlugin or the destructor still releases the
    // instance.
    if (!plugin_->init(plugin_)) {
        error_ = "plug-in init failed";
        return false;
    }
    return true;
}

// Does nothing without a plug-in, so the destructor can call it again after a test has done so.
void TestHost::destroyPlugin() {
    if (!plugin_) return;
    if (active_) deactivate();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    // Looked at only after destroy, since the plug-in may remove its timers and descriptors up to
    // that point.
    if (!timers_.empty()) violations_.push_back("timer still registered after destroy");
    if (!fds_.empty()) violations_.push_back("fd still registered after destroy");
}

bool TestHost::activate(double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    // Stored before the plug-in's activate, because latency.changed may come from inside that call
    // and restarts with these values.
    activateArgs_ = {rate, minFrames, maxFrames};
    active_ = plugin_ && plugin_->activate(plugin_, rate, minFrames, maxFrames);
    if (active_) plugin_->startProcessing(plugin_);
    return active_;
}

void TestHost::deactivate() {
    if (!plugin_ || !active_) return;
    plugin_->stopProcessing(plugin_);
    // Cleared before the plug-in's deactivate, so a latency change reported from inside it is not
    // taken for one during processing.
    active_ = false;
    plugin_->deactivate(plugin_);
}

// Turns the block's nested vectors into the pointer arrays CLAP expects, calls the plug-in once
// and returns its status. The pointers live only for this call. It allocates, so it does not suit
// tests that count allocations.
std::int32_t TestHost::process(Block& block) {
    std::vector<std::vector<float*>> inPointers, outPointers;
    std::vector<ClapAudioBuffer> inBuffers, outBuffers;
    auto build = [&](auto& channels, auto& pointers, auto& buffers) {
        for (auto& buffer : channels) {
            pointers.emplace_back();
            for (auto& channel : buffer) {
                // Channels grow to the block length with zeros but never shrink, so a test can
                // leave them empty, or pass longer ones and check that the rest is untouched.
                channel.resize(std::max<std::size_t>(channel.size(), block.frames));
                pointers.back().push_back(channel.data());
            }
        }
        // A second pass, made once each port's channel list is complete, so data() and size() are
        // final when they are copied into the buffer.
        for (auto& p : pointers) {
            ClapAudioBuffer b{};
            b.data32 = p.data();
            b.channelCount = static_cast<std::uint32_t>(p.size());
            buffers.push_back(b);
        }
    };
    build(block.inputs, inPointers, inBuffers);
    build(block.outputs, outPointers, outBuffers);
    ClapProcess p{};
    p.steadyTime = -1;
    p.framesCount = block.frames;
    p.transport = block.transport;
    p.audioInputs = inBuffers.empty() ? nullptr : inBuffers.data();
    p.audioOutputs = outBuffers.empty() ? nullptr : outBuffers.data();
    p.audioInputsCount = static_cast<std::uint32_t>(inBuffers.size());
    p.audioOutputsCount = static_cast<std::uint32_t>(outBuffers.size());
    // Blocks without events get this shared empty list, so the plug-in receives a valid input list
    // in each call made here.
    static const InputEvents none;
    p.inEvents = (block.events ? block.events : &none)->list();
    p.outEvents = block.out ? block.out->list() : nullptr;
    return plugin_->process(plugin_, &p);
}

// Fills each input port with the same noise on both channels. `seed` is updated in place, so the
// next call continues the sequence, and equal starting seeds give equal blocks.
TestHost::Block TestHost::noiseBlock(std::uint32_t frames, std::uint32_t inputs,
                                     std::uint32_t& seed) {
    Block block;
    block.frames = frames;
    block.outputs = {{{}, {}}};
    for (std::uint32_t k = 0; k < inputs; ++k) {
        std::vector<float> noise(frames);
        for (float& sample : noise) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1,
            // which becomes -0.25 up to 0.25. For example, 8388608 gives 0.5, then 0.25, then a
            // sample of 0. A float holds 24-bit integers exactly, so nothing is rounded up to the
            // end of the range.
            sample = static_cast<float>(seed >> 8) / 16777216.0f * 0.5f - 0.25f;
        }
        block.inputs.push_back({noise, noise});
    }
    return block;
}

namespace {

// What the C stream callbacks need, reached through ctx. Writing uses `text` and `chunk`; reading
// uses `position` and `failRead` as well.
struct ChunkStream {
    std::string* text;
    std::size_t position = 0;
    std::size_t chunk;
    bool failRead;
};

}  // namespace

// Collects the state in `text`, taking at most `chunk` bytes per write. When the save fails,
// `text` may hold the part written so far.
bool TestHost::saveState(std::string& text, std::size_t chunk) {
    const auto* state = extension<ClapPluginState>(clap_id::kState);
    if (!state) return false;
    text.clear();
    ChunkStream ctx{&text, 0, chunk, false};
    ClapOStream stream{};
    stream.ctx = &ctx;
    stream.write = [](const ClapOStream* s, const void* buffer,
                      std::uint64_t size) -> std::int64_t {
        auto* c = static_cast<ChunkStream*>(s->ctx);
        // A plug-in that offers 25 bytes to a stream with a chunk of 10 has 10, 10 and then 5
        // bytes taken, provided it offers the rest again each time.
        const std::size_t n = std::min<std::uint64_t>(size, c->chunk);
        if (n == 0) return 0;
        c->text->append(static_cast<const char*>(buffer), n);
        return static_cast<std::int64_t>(n);
    };
    return state->save(plugin_, &stream);
}

bool TestHost::loadState(const std::string& text, std::size_t chunk, bool failRead) {
    const auto* state = extension<ClapPluginState>(clap_id::kState);
    if (!state) return false;
    std::string copy = text;
    ChunkStream ctx{&copy, 0, chunk, failRead};
    ClapIStream stream{};
    stream.ctx = &ctx;
    stream.read = [](const ClapIStream* s, void* buffer, std::uint64_t size) -> std::int64_t {
        auto* c = static_cast<ChunkStream*>(s->ctx);
        // The first read succeeds and later ones fail, so the plug-in already holds part of the
        // text when the error arrives.
        if (c->failRead && c->position > 0) return -1;
        // The smallest of the buffer size, the chunk and what is left. With 12 bytes and a chunk
        // of 5 the reads return 5, 5, 2 and then 0, which marks the end of the stream.
        const std::size_t n =
            std::min<std::uint64_t>({size, c->chunk, c->text->size() - c->position});
        std::memcpy(buffer, c->text->data() + c->position, n);
        c->position += n;
        return static_cast<std::int64_t>(n);
    };
    return state->load(plugin_, &stream);
}

// Calls each registered timer once, at once and whatever its period, so tests need not wait.
void TestHost::fireTimers() {
    const auto* timer = extension<ClapPluginTimerSupport>(clap_id::kTimerSupport);
    if (!timer) return;
    for (const auto& [id, period] : timers_) timer->onTimer(plugin_, id);
}

void TestHost::serveFds() {
    const auto* fd = extension<ClapPluginPosixFdSupport>(clap_id::kPosixFdSupport);
    if (!fd) return;
    // The callback may register or remove descriptors, which would change the set during the loop,
    // so the loop runs over a copy. Nothing is polled here: each descriptor is reported as
    // readable.
    const std::set<int> copy = fds_;
    for (int f : copy) fd->onFd(plugin_, f, kClapPosixFdRead);
}

// A small main loop for tests that need real time: it sleeps until a descriptor is readable, a
// timer is due or the time is up, then calls the plug-in and repeats.
void TestHost::runLoop(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(milliseconds);
    // The next time to fire for each timer that is registered when the loop starts.
    std::map<std::uint32_t, Clock::time_point> due;
    for (const auto& [id, period] : timers_) due[id] = start + std::chrono::milliseconds(period);
    const auto* fdExtension = extension<ClapPluginPosixFdSupport>(clap_id::kPosixFdSupport);
    const auto* timerExtension = extension<ClapPluginTimerSupport>(clap_id::kTimerSupport);
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        auto wake = end;
        for (const auto& [id, when] : due) wake = std::min(wake, when);
        // Rounds down to whole milliseconds, so the wait ends at or just before the due time, and
        // the last fraction passes in rounds that do not wait. Negative values are raised to 0
        // below, as poll would take one as no time limit.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
#ifdef _WIN32
        // No descriptors to watch on Windows: the plug-in runs on its timers.
        (void)fdExtension;
        std::this_thread::sleep_for(std::max(wait, std::chrono::milliseconds(0)));
#else
        // Built anew in each round, because callbacks may have added or removed descriptors.
        std::vector<pollfd> watched;
        for (int fd : fds_) watched.push_back({fd, POLLIN, 0});
        ::poll(watched.data(), watched.size(), static_cast<int>(std::max<long>(0, wait.count())));
        // Asks fds_ again before each call, since an earlier callback in the same round may have
        // removed this descriptor.
        for (const pollfd& p : watched)
            if (fdExtension && (p.revents & POLLIN) && fds_.count(p.fd))
                fdExtension->onFd(plugin_, p.fd, kClapPosixFdRead);
#endif
        // The time read before the wait is out of date; without a new reading, timers that came
        // due meanwhile would wait for another round.
        now = Clock::now();
        for (auto& [id, when] : due) {
            if (now < when || !timers_.count(id)) continue;
            if (timerExtension) timerExtension->onTimer(plugin_, id);
            // Counts from now and not from the missed time, so delays do not cause a burst of
            // calls: a 10 ms timer served at 25 ms is next due at 35 ms.
            when = now + std::chrono::milliseconds(timers_.at(id));
        }
    }
}

}  // namespace orvane::plugin::testing

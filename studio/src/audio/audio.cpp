/*
 * Keeps the output stream on a detached thread and lets the Audio object steer it through
 * channels. start_with launches the thread, waits for its first reply and synthesises the loops at
 * the rate it reports; set_device and reopen_if_down then send requests, which the thread serves
 * one at a time. Both sides hold the Shared state, whose output_down flag tells whether a stream
 * has to be opened again. The rate of the first stream is asked for at every later opening,
 * because the loops are made for it.
 */
#include "studio/src/audio/audio.h"

#include <pthread.h>

#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "studio/src/audio/rtaudio_backend.h"
#include "studio/src/audio/stream.h"
#include "studio/src/loops/loops.h"

namespace orvane_studio::audio {
namespace {

struct Started {
    float rate = 0.0f;
    std::string device;
};

using StartReply = Channel<Result<Started>>;
using RequestChannel = Channel<DeviceRequest>;

// The rate as a whole number of Hz: truncated, negative gives 0, beyond the
// range the largest value.
std::uint32_t wholeRate(float rate) {
    // Written as a negation so that NaN gives 0 too; `rate <= 0` would let it through to a cast
    // that is undefined for it.
    if (!(rate > 0.0f)) return 0;
    // 4294967296 is 2^32, the first value the cast cannot hold. Below it the fraction is dropped:
    // 44100.7 gives 44100.
    if (rate >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(rate);
}

// The body of "orvane-audio".
void audioThread(std::shared_ptr<Backend> backend, std::shared_ptr<Shared> shared,
                 StartReply::Sender started, RequestChannel::Receiver requests) {
    auto opened = open_stream(*backend, shared, std::nullopt, std::nullopt);
    if (auto* error = std::get_if<Error>(&opened)) {
        started.send(std::move(*error));
        return;
    }
    std::optional<OpenStream> current = std::move(std::get<0>(opened));
    // Start-up gave up waiting (the device took too long to open): nobody
    // will ever ask for this stream, so it is not kept playing.
    if (!started.send(Started{current->rate, current->device})) return;
    started = StartReply::Sender();

    const std::uint32_t rate = wholeRate(current->rate);
    // The name of the last change that succeeded. None stands for the default device, which is
    // right before the first change as well.
    std::optional<std::string> lastGood;
    for (;;) {
        std::optional<DeviceRequest> request = requests.receive();
        if (!request) {
            // The Audio is gone: keep the stream playing, for ever.
            for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
        }
        // A stream that plays needs no reopening.
        if (request->reopen && current && !shared->output_down.load(std::memory_order_relaxed))
            continue;
        // The old stream goes before the new one is opened, so two never play at once and the same
        // device can be opened afresh.
        current.reset();
        // The engine outlives the stream, so notes held now would otherwise sound on through the
        // next one.
        ov_engine_send_event(shared->engine, OV_EVENT_ALL_NOTES_OFF, 0, 0.0f);

        const std::optional<std::string>& name = request->reopen ? lastGood : request->name;
        auto wanted = open_stream(*backend, shared, name, rate);
        if (auto* stream = std::get_if<OpenStream>(&wanted)) {
            current = std::move(*stream);
            // Cleared before the reply goes out, so that a caller with its answer does not still
            // find the output marked as down.
            shared->output_down.store(false, std::memory_order_relaxed);
            request->reply.send(current->device);
            lastGood = name;
            continue;
        }
        // Kept while the fallbacks are tried: the caller hears why its own choice failed, even
        // though another device plays by then.
        Error failure = std::get<Error>(std::move(wanted));
        // A fallback leaves lastGood alone. If "USB" was the last success and is now unplugged, a
        // failed change to "Other" ends on the default device, while a later reopen tries "USB"
        // first.
        auto fallback = open_stream(*backend, shared, lastGood, rate);
        if (std::holds_alternative<Error>(fallback))
            fallback = open_stream(*backend, shared, std::nullopt, rate);
        if (auto* stream = std::get_if<OpenStream>(&fallback)) {
            current = std::move(*stream);
            shared->output_down.store(false, std::memory_order_relaxed);
            request->reply.send(std::move(failure));
            continue;
        }
        // No device opens: the thread stays, without a stream, for the next
        // request or the next start of playback.
        shared->output_down.store(true, std::memory_order_relaxed);
        request->reply.send(Error{kOutputStopped});
    }
}

std::shared_ptr<const Source> makeSource(std::string id, std::vector<float> left,
                                         std::vector<float> right) {
    return std::make_shared<const Source>(Source{std::move(id), std::move(left), std::move(right)});
}

}  // namespace

Result<std::unique_ptr<Audio>> Audio::start() {
    return start_with(std::make_shared<RtAudioBackend>());
}

Result<std::unique_ptr<Audio>> Audio::start_with(std::shared_ptr<Backend> backend,
                                                 AudioOptions options) {
    auto shared = std::make_shared<Shared>();
    auto [startSender, startReceiver] = StartReply::make();
    auto [requestSender, requestReceiver] = RequestChannel::make();
    try {
        std::thread thread([backend = std::move(backend), shared, started = std::move(startSender),
                            requests = std::move(requestReceiver)]() mutable {
            pthread_setname_np(pthread_self(), "orvane-audio");
            try {
                audioThread(std::move(backend), std::move(shared), std::move(started),
                            std::move(requests));
            } catch (const std::exception&) {
                // The thread ends; its channels close, and whoever waits on
                // them hears that the output is gone.
            }
        });
        // Detached, because opening a device can hang and a join would hang with it. The thread
        // shares ownership of the backend and of Shared, so both stay alive for it after the Audio
        // is gone.
        thread.detach();
    } catch (const std::system_error& e) {
        return Error{e.what()};
    }

    std::optional<Result<Started>> reply;
    // Closed means the thread ended without a reply, as when opening throws; timed out means it is
    // still busy. Returning here drops the receiver, so the thread's late send fails and it gives
    // up its stream.
    switch (startReceiver.receive_for(options.reply_timeout, reply)) {
        case StartReply::Receiver::Status::closed:
            return Error{"receiving on a closed channel"};
        case StartReply::Receiver::Status::timed_out:
            return Error{kOutputStopped};
        case StartReply::Receiver::Status::message:
            break;
    }
    if (auto* error = std::get_if<Error>(&*reply)) return std::move(*error);
    Started started = std::get<Started>(std::move(*reply));

    loops::Stereo kick = loops::kick_loop(started.rate);
    shared->sidechain_source.replace(
        makeSource("kick", std::move(kick.left), std::move(kick.right)));

    std::vector<std::shared_ptr<const Source>> previews;
    for (loops::Loop& loop : loops::make_all(started.rate))
        previews.push_back(
            makeSource(std::move(loop.id), std::move(loop.left), std::move(loop.right)));

    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<Audio>(new Audio(std::move(previews), std::move(shared),
                                            std::move(started.device), std::move(requestSender),
                                            started.rate, options));
}

Audio::Audio(std::vector<std::shared_ptr<const Source>> loops, std::shared_ptr<Shared> shared,
             std::string device, Channel<DeviceRequest>::Sender requests, float rate,
             AudioOptions options)
    : loops(std::move(loops)),
      shared(std::move(shared)),
      rate(rate),
      device_(std::move(device)),
      requests_(std::move(requests)),
      options_(options) {}

// Each call brings its own reply channel, so answers cannot be mixed up between callers. The
// request lock covers the send alone; holding it during the wait would block reopen_if_down for up
// to the whole timeout.
Result<std::string> Audio::set_device(const std::optional<std::string>& name) {
    auto [replySender, replyReceiver] = Channel<Result<std::string>>::make();
    {
        const std::lock_guard<std::mutex> hold(requests_lock_);
        if (!requests_.send(DeviceRequest{name, std::move(replySender), false}))
            return Error{kOutputStopped};
    }
    std::optional<Result<std::string>> reply;
    if (replyReceiver.receive_for(options_.reply_timeout, reply) !=
        Channel<Result<std::string>>::Receiver::Status::message)
        return Error{kOutputStopped};
    // Written on success only, so after a fallback device_ still names the last confirmed device.
    if (auto* now = std::get_if<std::string>(&*reply)) {
        const std::lock_guard<std::mutex> hold(device_lock_);
        device_ = *now;
    }
    return std::move(*reply);
}

void Audio::reopen_if_down() {
    if (!shared->output_down.load(std::memory_order_relaxed)) return;
    const std::lock_guard<std::mutex> hold(requests_lock_);
    // Nobody waits, so the reply stays empty and the result of the send is dropped. Repeated
    // requests do no harm: once one has opened the output, the thread skips the next because
    // output_down is false.
    requests_.send(DeviceRequest{std::nullopt, {}, true});
}

void Audio::set_source(std::shared_ptr<const Source> source) {
    shared->source.replace(std::move(source));
    shared->position.store(0, std::memory_order_relaxed);
}

std::string Audio::device() const {
    const std::lock_guard<std::mutex> hold(device_lock_);
    return device_;
}

std::optional<std::string> Audio::source_id() const {
    shared->source.collect();
    if (auto source = shared->source.share()) return source->id;
    return std::nullopt;
}

}  // namespace orvane_studio::audio

#include "studio/src/audio/rtaudio_backend.h"

#include <pthread.h>
#include <rtaudio/RtAudio.h>

#include <atomic>
#include <exception>
#include <utility>

#include "studio/src/audio/pulse_probe.h"
#include "studio/src/audio/stream.h"

namespace orvane_studio::audio {
namespace {

// A fresh client of the sound server; RtAudio's own warnings stay off the
// standard error stream.
std::unique_ptr<RtAudio> connect() {
    auto audio = std::make_unique<RtAudio>(RtAudio::LINUX_PULSE);
    audio->showWarnings(false);
    return audio;
}

bool outputs(const RtAudio::DeviceInfo& info) { return info.probed && info.outputChannels > 0; }

class RtStream;

// The stream whose callback runs on this thread: RtAudio reports a failed
// write from that thread, right after the callback, without saying which
// stream failed.
thread_local RtStream* tCallbackStream = nullptr;

class RtStream final : public Stream {
public:
    RtStream(std::unique_ptr<RtAudio> audio, RenderCallback render, StreamErrorCallback error,
             std::uint16_t channels)
        : audio_(std::move(audio)),
          render_(std::move(render)),
          error_(std::move(error)),
          channels_(channels) {}

    ~RtStream() override {
        try {
            if (audio_->isStreamOpen()) audio_->closeStream();
        } catch (const std::exception&) {
            // Closing is best effort: the stream is gone either way.
        }
    }

    std::optional<Error> open(unsigned device, std::uint32_t rate) {
        RtAudio::StreamParameters output;
        output.deviceId = device;
        output.nChannels = channels_;
        output.firstChannel = 0;
        unsigned frames = RtAudioBackend::kBufferFrames;
        try {
            audio_->openStream(&output, nullptr, RTAUDIO_FLOAT32, rate, &frames,
                               &RtStream::callback, this, nullptr, &RtStream::failed);
        } catch (const RtAudioError& e) {
            return Error{e.getMessage()};
        }
        return std::nullopt;
    }

    std::optional<Error> start() override {
        try {
            audio_->startStream();
        } catch (const RtAudioError& e) {
            return Error{e.getMessage()};
        }
        return std::nullopt;
    }

private:
    // After a failure the stream asks RtAudio to abort it, so that its thread
    // waits instead of running the callback after every failed write.
    static int callback(void* output, void*, unsigned frames, double, RtAudioStreamStatus,
                        void* self) {
        auto* stream = static_cast<RtStream*>(self);
        if (tCallbackStream != stream) {
            if (!tCallbackStream) pthread_setname_np(pthread_self(), "orvane-render");
            tCallbackStream = stream;
        }
        if (stream->failed_.load(std::memory_order_relaxed)) return 2;
        stream->render_(static_cast<float*>(output), std::size_t{frames} * stream->channels_);
        return 0;
    }

    // RtAudio hands its error callback no context: a failure on a stream's
    // own thread belongs to that stream; any other goes to the report that
    // every stream of the studio uses.
    static void failed(RtAudioError::Type, const std::string& text) {
        RtStream* stream = tCallbackStream;
        if (!stream) {
            report_stream_error(text);
            return;
        }
        stream->failed_.store(true, std::memory_order_relaxed);
        stream->error_(text);
    }

    std::unique_ptr<RtAudio> audio_;
    RenderCallback render_;
    StreamErrorCallback error_;
    std::uint16_t channels_;
    std::atomic<bool> failed_{false};
};

class RtDevice final : public Device {
public:
    RtDevice(unsigned index, RtAudio::DeviceInfo info) : index_(index), info_(std::move(info)) {}

    std::optional<std::string> name() override {
        if (!info_.probed) return std::nullopt;
        return info_.name;
    }

    bool can_output() override { return outputs(info_); }

    Result<OutputConfig> default_output_config() override {
        if (!outputs(info_)) return Error{"the device has no output channels"};
        std::uint32_t rate = info_.preferredSampleRate;
        if (rate == 0 && !info_.sampleRates.empty()) rate = info_.sampleRates.front();
        if (rate == 0) return Error{"the device reports no sample rate"};
        return OutputConfig{rate, static_cast<std::uint16_t>(info_.outputChannels),
                            SampleFormat::F32};
    }

    // RtAudio converts to the device's own format, so every listed rate is
    // offered in 32-bit floats on the device's channels.
    Result<std::vector<ConfigRange>> output_config_ranges() override {
        std::vector<ConfigRange> ranges;
        if (!outputs(info_)) return ranges;
        for (unsigned rate : info_.sampleRates)
            ranges.push_back(ConfigRange{static_cast<std::uint16_t>(info_.outputChannels), rate,
                                         rate, SampleFormat::F32});
        return ranges;
    }

    Result<std::unique_ptr<Stream>> build_output_stream(std::uint16_t channels, std::uint32_t rate,
                                                        RenderCallback render,
                                                        StreamErrorCallback error) override {
        if (!pulse_has_defaults()) return Error{info_.name + " is not connected"};
        try {
            auto audio = connect();
            // The server's list may have changed since this device was listed:
            // open it by its name.
            const unsigned count = audio->getDeviceCount();
            std::optional<unsigned> index;
            if (index_ < count && sameDevice(audio->getDeviceInfo(index_))) index = index_;
            for (unsigned i = 0; !index && i < count; ++i)
                if (sameDevice(audio->getDeviceInfo(i))) index = i;
            if (!index) return Error{info_.name + " is not connected"};
            auto stream = std::make_unique<RtStream>(std::move(audio), std::move(render),
                                                     std::move(error), channels);
            if (auto error = stream->open(*index, rate)) return std::move(*error);
            return std::unique_ptr<Stream>(std::move(stream));
        } catch (const RtAudioError& e) {
            return Error{e.getMessage()};
        }
    }

private:
    bool sameDevice(const RtAudio::DeviceInfo& info) const {
        return outputs(info) && info.name == info_.name;
    }

    unsigned index_;
    RtAudio::DeviceInfo info_;
};

}  // namespace

std::shared_ptr<Device> RtAudioBackend::default_output_device() {
    if (!pulse_has_defaults()) return nullptr;
    try {
        auto audio = connect();
        if (audio->getDeviceCount() == 0) return nullptr;
        const unsigned index = audio->getDefaultOutputDevice();
        RtAudio::DeviceInfo info = audio->getDeviceInfo(index);
        if (!outputs(info)) return nullptr;
        return std::make_shared<RtDevice>(index, std::move(info));
    } catch (const RtAudioError&) {
        return nullptr;
    }
}

Result<std::vector<std::shared_ptr<Device>>> RtAudioBackend::devices() {
    // A server without devices has nothing to list (and would crash RtAudio).
    if (!pulse_has_defaults()) return std::vector<std::shared_ptr<Device>>{};
    try {
        auto audio = connect();
        std::vector<std::shared_ptr<Device>> list;
        const unsigned count = audio->getDeviceCount();
        for (unsigned i = 0; i < count; ++i)
            list.push_back(std::make_shared<RtDevice>(i, audio->getDeviceInfo(i)));
        return list;
    } catch (const RtAudioError& e) {
        return Error{e.getMessage()};
    }
}

}  // namespace orvane_studio::audio

#include "studio/src/decode/decode.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "studio/src/decode/container.h"
#include "studio/src/decode/media_library.h"
#include "studio/src/decode/resample.h"
#include "studio/src/decode/sample_converter.h"
#include "studio/src/decode/whitelists.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace orvane_studio::decode {

namespace {

using detail::media;
using detail::media_error_text;

struct CodecContextFree {
    void operator()(AVCodecContext* context) const { media().avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { media().av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { media().av_frame_free(&frame); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;

DecodeResult failure(std::string text) { return DecodeResult{{}, std::move(text)}; }

bool sane_rate(double rate) {
    return std::isfinite(rate) && rate >= kLowestRate && rate <= kHighestRate;
}

// A decoder for the stream's codec, if it is one the studio decodes.
CodecContextPtr open_decoder(const AVStream& stream, std::string& error) {
    const AVCodec* codec = media().avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr || !detail::listed(codec->name, detail::kDecoders)) {
        error = std::string("the file's codec (") +
                media().avcodec_get_name(stream.codecpar->codec_id) + ") is not supported";
        return nullptr;
    }
    CodecContextPtr context(media().avcodec_alloc_context3(codec));
    if (!context) {
        error = media_error_text(AVERROR(ENOMEM));
        return nullptr;
    }
    int result = media().avcodec_parameters_to_context(context.get(), stream.codecpar);
    if (result >= 0) {
        AVDictionary* options = nullptr;
        media().av_dict_set(&options, "codec_whitelist", detail::kDecoders, 0);
        result = media().avcodec_open2(context.get(), codec, &options);
        media().av_dict_free(&options);
    }
    if (result < 0) {
        error = media_error_text(result);
        return nullptr;
    }
    return context;
}

// The output frames to make room for at once: the container's stated
// duration at the output rate, within the cap; none when it states none.
std::size_t expectedFrames(const AVFormatContext& format, const AVStream& stream, float rate,
                           std::size_t cap) {
    double seconds = -1.0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        seconds = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        seconds = static_cast<double>(format.duration) / AV_TIME_BASE;
    if (!(seconds > 0.0)) return 0;
    const double frames = std::ceil(seconds * rate) + static_cast<double>(kLongestPacket);
    return frames < static_cast<double>(cap) ? static_cast<std::size_t>(frames) : cap;
}

// Collects decoded frames into the two channels at the output rate, part by
// part (a part is a stretch at one source rate and channel count), up to the
// length limit.
class Collector {
public:
    Collector(float rate, std::size_t limit, std::size_t expected, int stated_rate)
        : rate_(rate), limit_(limit), cap_(limit + kLongestPacket), stated_rate_(stated_rate) {
        audio_.left.reserve(expected);
        audio_.right.reserve(expected);
    }

    // Takes every frame the decoder has ready. Returns 0, or the error code of
    // the first frame that failed; malformed data (or a frame at a rate no
    // file has) only loses the frame.
    int drain(AVCodecContext& decoder, AVFrame& frame) {
        for (;;) {
            int result = media().avcodec_receive_frame(&decoder, &frame);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
            if (result == AVERROR_INVALIDDATA) continue;
            if (result < 0) return result;
            result = append(frame);
            media().av_frame_unref(&frame);
            if (result < 0 && result != AVERROR_INVALIDDATA) return result;
        }
    }

    // The input has ended: the last part's remaining frames.
    void finish() {
        if (!resampling_) return;
        const std::size_t from = audio_.left.size();
        left_->finish(audio_.left, cap_);
        if (mono_)
            audio_.right.insert(audio_.right.end(), audio_.left.begin() + from, audio_.left.end());
        else
            right_->finish(audio_.right, cap_);
    }

    bool full() const { return audio_.left.size() > limit_; }
    // Whether a frame with audio has been decoded.
    bool started() const { return started_; }

    // The audio, without room kept that it will never fill.
    Decoded take() {
        for (auto* channel : {&audio_.left, &audio_.right})
            if (channel->capacity() / 4 > channel->size()) channel->shrink_to_fit();
        return std::move(audio_);
    }

private:
    int append(const AVFrame& frame) {
        if (!detail::first_two_channels(frame, left_in_, right_in_)) return AVERROR_PATCHWELCOME;
        if (left_in_.empty()) return 0;
        const int part = frame.sample_rate > 0 ? frame.sample_rate : stated_rate_;
        // A frame at a rate no file has is damage, not a new part.
        if (!sane_rate(part)) return AVERROR_INVALIDDATA;
        const bool mono = right_in_.empty();
        if (part != part_rate_ || mono != mono_) start_part(part, mono);
        started_ = true;
        const std::size_t from = audio_.left.size();
        if (resampling_) {
            left_->push(left_in_, audio_.left, cap_);
            if (!mono) right_->push(right_in_, audio_.right, cap_);
        } else {
            const std::size_t n = std::min(left_in_.size(), cap_ - std::min(cap_, from));
            audio_.left.insert(audio_.left.end(), left_in_.begin(), left_in_.begin() + n);
            if (!mono)
                audio_.right.insert(audio_.right.end(), right_in_.begin(), right_in_.begin() + n);
        }
        // Mono: the right channel repeats what the left one made.
        if (mono)
            audio_.right.insert(audio_.right.end(), audio_.left.begin() + from, audio_.left.end());
        return 0;
    }

    // Ends the part before (its last frames come out) and resamples from
    // here on at `part` Hz, unless that is within half a hertz of the output.
    void start_part(int part, bool mono) {
        finish();
        part_rate_ = part;
        mono_ = mono;
        const float source = static_cast<float>(part);
        resampling_ = std::fabs(source - rate_) > 0.5f;
        if (resampling_) {
            const double ratio = static_cast<double>(source) / static_cast<double>(rate_);
            left_.emplace(ratio);
            right_.emplace(ratio);
        }
    }

    const float rate_;
    const std::size_t limit_;
    const std::size_t cap_;  // never past the limit by more than the longest packet
    const int stated_rate_;
    int part_rate_ = 0;
    bool mono_ = false;  // the part has one channel
    bool resampling_ = false;
    bool started_ = false;
    std::optional<LinearResampler> left_, right_;
    std::vector<float> left_in_, right_in_;
    Decoded audio_;
};

}  // namespace

DecodeResult decode_file(const std::string& path, float rate) {
    if (!sane_rate(rate)) return failure("the requested sample rate is not supported");

    std::string error;
    const auto container = detail::Container::open(path, error);
    if (!container) return failure(std::move(error));
    AVFormatContext* format = container->format();

    // A file cut short or emptied can leave a container with no track at all:
    // that is damage, not a file without audio.
    if (format->nb_streams == 0) return failure(kDamaged);
    const int track = media().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (track < 0) return failure("the file has no audio track");
    const AVStream& stream = *format->streams[track];

    const int stated = stream.codecpar->sample_rate;
    const float source_rate = stated > 0 ? static_cast<float>(stated) : 44100.0f;
    if (!sane_rate(source_rate)) {
        return failure("the file's sample rate of " + std::to_string(stated) +
                       " Hz is not supported");
    }

    const CodecContextPtr decoder = open_decoder(stream, error);
    if (!decoder) return failure(std::move(error));

    const std::unique_ptr<AVPacket, PacketFree> packet(media().av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFree> frame(media().av_frame_alloc());
    if (!packet || !frame) return failure(media_error_text(AVERROR(ENOMEM)));

    const std::size_t limit = static_cast<std::size_t>(std::trunc(rate)) * kMaxSeconds;
    Collector collector(rate, limit, expectedFrames(*format, stream, rate, limit + kLongestPacket),
                        stated > 0 ? stated : 44100);
    // Damaged packets are skipped, up to a number in a row, as the library's
    // own player skips them. What is left of the last failure tells why
    // nothing came out when nothing does.
    int damaged_in_a_row = 0;
    int last_failure = 0;
    while (!collector.full()) {
        int result = media().av_read_frame(format, packet.get());
        // The end of the data, or a read error, ends the reading normally; so
        // does a container that breaks down after the file has given audio.
        if (result == AVERROR_EOF || result == AVERROR(EIO)) break;
        if (result < 0) {
            if (collector.started() && result != AVERROR(ENOMEM)) break;
            return failure(media_error_text(result));
        }
        if (packet->stream_index != track) {
            media().av_packet_unref(packet.get());
            continue;
        }
        result = media().avcodec_send_packet(decoder.get(), packet.get());
        media().av_packet_unref(packet.get());
        if (result >= 0) result = collector.drain(*decoder, *frame);
        if (result >= 0) {
            damaged_in_a_row = 0;
            continue;
        }
        if (result == AVERROR(ENOMEM)) return failure(media_error_text(result));
        // Malformed data alone, with nothing decoded, is a file without audio.
        if (result != AVERROR_INVALIDDATA) last_failure = result;
        if (++damaged_in_a_row > kMostDamagedInARow) break;
    }
    if (!collector.full() && damaged_in_a_row <= kMostDamagedInARow) {
        // Frames the decoder still holds at the end of the file.
        if (media().avcodec_send_packet(decoder.get(), nullptr) >= 0) {
            const int result = collector.drain(*decoder, *frame);
            if (result == AVERROR(ENOMEM)) return failure(media_error_text(result));
            if (result < 0 && result != AVERROR_INVALIDDATA) last_failure = result;
        }
    }
    collector.finish();

    Decoded audio = collector.take();
    if (audio.left.empty())
        return failure(last_failure < 0 ? media_error_text(last_failure) : kNoAudio);
    return DecodeResult{std::move(audio), {}};
}

}  // namespace orvane_studio::decode

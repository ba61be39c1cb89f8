#include "studio/src/decode/decode.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>

#include "studio/src/decode/container.h"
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

using detail::media_error_text;

struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;

DecodeResult failure(std::string text) { return DecodeResult{{}, std::move(text)}; }

bool sane_rate(double rate) {
    return std::isfinite(rate) && rate >= kLowestRate && rate <= kHighestRate;
}

// A decoder for the stream's codec, if it is one the studio decodes.
CodecContextPtr open_decoder(const AVStream& stream, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr || !detail::listed(codec->name, detail::kDecoders)) {
        error = std::string("the file's codec (") + avcodec_get_name(stream.codecpar->codec_id) +
                ") is not supported";
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        error = media_error_text(AVERROR(ENOMEM));
        return nullptr;
    }
    int result = avcodec_parameters_to_context(context.get(), stream.codecpar);
    if (result >= 0) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "codec_whitelist", detail::kDecoders, 0);
        result = avcodec_open2(context.get(), codec, &options);
        av_dict_free(&options);
    }
    if (result < 0) {
        error = media_error_text(result);
        return nullptr;
    }
    return context;
}

// Collects decoded frames into the two channels, up to the length limit.
class Collector {
public:
    explicit Collector(std::int64_t limit) : limit_(limit) {}

    // Takes every frame the decoder has ready. Returns 0, or an error code
    // that ends decoding; malformed data only loses the frame.
    int drain(AVCodecContext& decoder, AVFrame& frame) {
        for (;;) {
            int result = avcodec_receive_frame(&decoder, &frame);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
            if (result == AVERROR_INVALIDDATA) continue;
            if (result < 0) return result;
            result = append(frame);
            av_frame_unref(&frame);
            if (result < 0) return result;
        }
    }

    bool full() const { return static_cast<std::int64_t>(audio_.left.size()) > limit_; }
    Decoded& audio() { return audio_; }

private:
    int append(const AVFrame& frame) {
        const int result = converter_.convert(frame, interleaved_);
        if (result < 0) return result;
        const int channels = frame.ch_layout.nb_channels;
        if (channels <= 0) return 0;
        const std::size_t stride = static_cast<std::size_t>(channels);
        const std::size_t second = channels >= 2 ? 1 : 0;
        // Never past the limit by more than the longest packet.
        const std::int64_t room =
            limit_ + kLongestPacket - static_cast<std::int64_t>(audio_.left.size());
        const std::size_t frames =
            std::min(interleaved_.size() / stride,
                     static_cast<std::size_t>(std::max<std::int64_t>(room, 0)));
        for (std::size_t at = 0; at < frames * stride; at += stride) {
            audio_.left.push_back(interleaved_[at]);
            audio_.right.push_back(interleaved_[at + second]);
        }
        return 0;
    }

    std::int64_t limit_;
    detail::SampleConverter converter_;
    std::vector<float> interleaved_;
    Decoded audio_;
};

}  // namespace

DecodeResult decode_file(const std::string& path, float rate) {
    if (!sane_rate(rate)) return failure("the requested sample rate is not supported");

    std::string error;
    const auto container = detail::Container::open(path, error);
    if (!container) return failure(std::move(error));
    AVFormatContext* format = container->format();

    const int track = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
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

    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame) return failure(media_error_text(AVERROR(ENOMEM)));

    const std::int64_t limit = static_cast<std::int64_t>(std::trunc(source_rate)) * kMaxSeconds;
    Collector collector(limit);
    while (!collector.full()) {
        int result = av_read_frame(format, packet.get());
        // The end of the data, or a read error, ends the reading normally.
        if (result == AVERROR_EOF || result == AVERROR(EIO)) break;
        if (result < 0) return failure(media_error_text(result));
        if (packet->stream_index != track) {
            av_packet_unref(packet.get());
            continue;
        }
        result = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (result == AVERROR_INVALIDDATA) continue;  // a malformed packet is skipped
        if (result < 0) return failure(media_error_text(result));
        result = collector.drain(*decoder, *frame);
        if (result < 0) return failure(media_error_text(result));
    }
    if (!collector.full()) {
        // Frames the decoder still holds at the end of the file.
        if (avcodec_send_packet(decoder.get(), nullptr) >= 0) {
            const int result = collector.drain(*decoder, *frame);
            if (result < 0) return failure(media_error_text(result));
        }
    }

    Decoded& audio = collector.audio();
    if (audio.left.empty()) return failure("the file contains no audio");
    if (std::fabs(source_rate - rate) > 0.5f) {
        const double ratio = static_cast<double>(source_rate) / static_cast<double>(rate);
        audio.left = resample_linear(audio.left, ratio);
        audio.right = resample_linear(audio.right, ratio);
    }
    return DecodeResult{std::move(audio), {}};
}

}  // namespace orvane_studio::decode

/*
 * Turns the first two channels of a decoded frame into separate float vectors. The frame's format
 * picks the sample type once, and the templates then read that type from either memory layout.
 * Integers are scaled to full scale, while floating-point samples keep their level and go through
 * bounded_sample(). The media library must have been opened before, because media() dereferences
 * it without a check.
 */
#include "studio/src/decode/sample_converter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "studio/src/decode/media_library.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace orvane_studio::decode::detail {

namespace {

// One sample of type T as a float in -1..1 for integers, as it is for floats.
template <typename T>
float toFloat(const std::uint8_t* at) {
    T v;
    // Copied bytewise, so the address need not be aligned for T.
    std::memcpy(&v, at, sizeof v);
    // Unsigned 8-bit audio has its silence at 128: 0 becomes -1, 128 becomes 0 and 255 becomes
    // 0.9921875.
    if constexpr (std::is_same_v<T, std::uint8_t>) return (static_cast<float>(v) - 128.0f) / 128.0f;
    if constexpr (std::is_same_v<T, std::int16_t>) return static_cast<float>(v) * 0x1p-15f;
    // The factor is a double, which holds a 32-bit integer exactly, so rounding happens once, in
    // the cast to float. The largest value rounds up to 1.
    if constexpr (std::is_same_v<T, std::int32_t>) return static_cast<float>(v * 0x1p-31);
    if constexpr (std::is_same_v<T, std::int64_t>) return static_cast<float>(v * 0x1p-63);
    if constexpr (std::is_same_v<T, float>) return v;
    if constexpr (std::is_same_v<T, double>) return static_cast<float>(v);
}

// Channel `channel` of a frame with `channels` channels into `out`.
template <typename T>
void takeChannel(const AVFrame& frame, bool planar, int channels, int channel,
                 std::vector<float>& out) {
    const std::size_t n = static_cast<std::size_t>(frame.nb_samples);
    out.resize(n);
    // Planar frames have one array per channel; packed ones interleave the channels in a single
    // array. For packed 16-bit stereo the second channel starts at byte 2 and steps by 4 bytes.
    const std::uint8_t* data = planar ? frame.extended_data[channel]
                                      : frame.extended_data[0] + sizeof(T) * std::size_t(channel);
    const std::size_t step = planar ? sizeof(T) : sizeof(T) * static_cast<std::size_t>(channels);
    if constexpr (std::is_integral_v<T>) {
        for (std::size_t i = 0; i < n; ++i, data += step) out[i] = toFloat<T>(data);  // in -1..1
    } else {
        // Floating-point input can hold NaN, infinities or huge values, which integers cannot.
        for (std::size_t i = 0; i < n; ++i, data += step) out[i] = bounded_sample(toFloat<T>(data));
    }
}

template <typename T>
void takeTwo(const AVFrame& frame, bool planar, int channels, std::vector<float>& left,
             std::vector<float>& right) {
    takeChannel<T>(frame, planar, channels, 0, left);
    if (channels >= 2) takeChannel<T>(frame, planar, channels, 1, right);
}

}  // namespace

bool first_two_channels(const AVFrame& frame, std::vector<float>& left, std::vector<float>& right) {
    // Clearing first keeps a previous frame's samples out of the result when the vectors are
    // reused, and leaves right empty for mono.
    left.clear();
    right.clear();
    const int channels = frame.ch_layout.nb_channels;
    // A frame without samples counts as success with empty output, not as an unsupported type.
    if (channels <= 0 || frame.nb_samples <= 0 || !frame.extended_data) return true;
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = media().av_sample_fmt_is_planar(format) != 0;
    // The packed equivalent folds planar and packed variants into one case, for example FLTP into
    // FLT; planar keeps the difference.
    switch (media().av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            takeTwo<std::uint8_t>(frame, planar, channels, left, right);
            return true;
        case AV_SAMPLE_FMT_S16:
            takeTwo<std::int16_t>(frame, planar, channels, left, right);
            return true;
        case AV_SAMPLE_FMT_S32:
            takeTwo<std::int32_t>(frame, planar, channels, left, right);
            return true;
        case AV_SAMPLE_FMT_S64:
            takeTwo<std::int64_t>(frame, planar, channels, left, right);
            return true;
        case AV_SAMPLE_FMT_FLT:
            takeTwo<float>(frame, planar, channels, left, right);
            return true;
        case AV_SAMPLE_FMT_DBL:
            takeTwo<double>(frame, planar, channels, left, right);
            return true;
        default:
            return false;
    }
}

}  // namespace orvane_studio::decode::detail

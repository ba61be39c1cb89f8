#include "studio/src/decode/sample_converter.h"

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace orvane_studio::decode::detail {

namespace {

// A layout that only counts channels: the converter then keeps every channel
// where it is instead of mixing by speaker position.
AVChannelLayout counted_layout(int channels) {
    AVChannelLayout layout{};
    layout.order = AV_CHANNEL_ORDER_UNSPEC;
    layout.nb_channels = channels;
    return layout;
}

}  // namespace

SampleConverter::~SampleConverter() { swr_free(&swr_); }

int SampleConverter::convert(const AVFrame& frame, std::vector<float>& out) {
    const int channels = frame.ch_layout.nb_channels;
    out.clear();
    if (channels <= 0 || frame.nb_samples <= 0) return 0;
    // The rate only matters to the library's checks: nothing is resampled.
    const int rate = frame.sample_rate > 0 ? frame.sample_rate : 44100;
    if (swr_ == nullptr || frame.format != format_ || channels != channels_ || rate != rate_) {
        swr_free(&swr_);
        AVChannelLayout layout = counted_layout(channels);
        int result =
            swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_FLT, rate, &layout,
                                static_cast<AVSampleFormat>(frame.format), rate, 0, nullptr);
        if (result >= 0) result = swr_init(swr_);
        if (result < 0) {
            swr_free(&swr_);
            return result;
        }
        format_ = frame.format;
        channels_ = channels;
        rate_ = rate;
    }
    out.resize(static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channels));
    auto* target = reinterpret_cast<std::uint8_t*>(out.data());
    const int converted =
        swr_convert(swr_, &target, frame.nb_samples,
                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0) {
        out.clear();
        return converted;
    }
    out.resize(static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels));
    return 0;
}

}  // namespace orvane_studio::decode::detail

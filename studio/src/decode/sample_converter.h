// Turns decoded frames of any sample type, planar or packed, into interleaved
// 32-bit floats with their channels in the decoder's order.
#pragma once

#include <vector>

struct AVFrame;
struct SwrContext;

namespace orvane_studio::decode::detail {

class SampleConverter {
public:
    SampleConverter() = default;
    ~SampleConverter();
    SampleConverter(const SampleConverter&) = delete;
    SampleConverter& operator=(const SampleConverter&) = delete;

    // Fills `out` with the frame's samples, interleaved, frame->nb_samples
    // times its channel count. Returns 0, or a negative error code of the
    // media library.
    int convert(const AVFrame& frame, std::vector<float>& out);

private:
    SwrContext* swr_ = nullptr;
    int format_ = -1;
    int channels_ = 0;
    int rate_ = 0;
};

}  // namespace orvane_studio::decode::detail

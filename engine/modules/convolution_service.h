// The "convolution" pack service as the reverb calls it. A pack registers an
// object of a class derived from ConvolutionService under that name; the order
// of the virtual operations below is shared with pack libraries.
#pragma once

#include <memory>
#include <vector>

namespace orvane::dsp {
struct AudioData;
}

namespace orvane::modules {

// One running convolution: stereo in, stereo out, `frames` samples per call.
class Convolver {
public:
    virtual ~Convolver() = default;
    // Silences the tail.
    virtual void reset() = 0;
    // Writes `frames` samples of each output from the same number of input samples.
    virtual void process(const std::vector<float>& inLeft, const std::vector<float>& inRight,
                         std::vector<float>& outLeft, std::vector<float>& outRight, int frames) = 0;
};

class ConvolutionService {
public:
    // A convolver for a built-in space: 0 room, 1 studio, 2 hall, 3 church, 4 plate.
    virtual std::unique_ptr<Convolver> createBuiltIn(int space, double sampleRate) = 0;
    // A convolver for an impulse response; the reverb passes 10 and 0.85 for the
    // two numbers, whose meaning belongs to the pack.
    virtual std::unique_ptr<Convolver> createFromAudio(const dsp::AudioData& impulse,
                                                       double sampleRate, double first,
                                                       double second) = 0;

protected:
    // Never deleted through this interface: the service belongs to its pack.
    ~ConvolutionService() = default;
};

}  // namespace orvane::modules

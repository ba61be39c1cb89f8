// The "recording" test pack: a "convolution" service that records every call,
// a "chorus" module that halves its input and a "split" module with three
// outputs. Tests read the record through the service pointer that
// findService("convolution") returns. Everything is inline so that the pack and
// the test programs share one definition.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/dsp/audio_file.h"
#include "engine/modules/convolution_service.h"
#include "engine/packs/packs.h"

namespace orvane::testing {

// One convolver that the reverb asked for; `space` is -1 for an impulse response.
struct ConvolverRequest {
    int space = -1;
    double sampleRate = 0;
    size_t impulseFrames = 0;
    double first = 0;
    double second = 0;
};

struct ConvolutionRecord {
    std::vector<ConvolverRequest> requests;
    int processCalls = 0;
    int lastFrames = -1;
    int resets = 0;
    int destroyed = 0;
    int inits = 0;
    std::string hostAbi;           // the tag in the host table handed to init
    bool initFoundItself = false;  // init's own lookup of "convolution" answered
};

// Built-in spaces scale by (space + 1) / 8; an impulse response is convolved
// with its first channel.
class RecordingConvolver final : public modules::Convolver {
public:
    RecordingConvolver(ConvolutionRecord& record, std::vector<float> taps)
        : record_(record),
          taps_(std::move(taps)),
          historyL_(taps_.size()),
          historyR_(taps_.size()) {}
    ~RecordingConvolver() override { ++record_.destroyed; }

    void reset() override {
        ++record_.resets;
        std::fill(historyL_.begin(), historyL_.end(), 0.0f);
        std::fill(historyR_.begin(), historyR_.end(), 0.0f);
    }

    void process(const std::vector<float>& inL, const std::vector<float>& inR,
                 std::vector<float>& outL, std::vector<float>& outR, int frames) override {
        ++record_.processCalls;
        record_.lastFrames = frames;
        for (int i = 0; i < frames; ++i) {
            outL[i] = step(historyL_, inL[i]);
            outR[i] = step(historyR_, inR[i]);
        }
    }

private:
    float step(std::vector<float>& history, float x) {
        std::copy_backward(history.begin(), history.end() - 1, history.end());
        history[0] = x;
        float y = 0.0f;
        for (size_t k = 0; k < taps_.size(); ++k) y += taps_[k] * history[k];
        return y;
    }

    ConvolutionRecord& record_;
    std::vector<float> taps_;
    std::vector<float> historyL_, historyR_;
};

class RecordingConvolution final : public modules::ConvolutionService {
public:
    ConvolutionRecord record;

    std::unique_ptr<modules::Convolver> createBuiltIn(int space, double sampleRate) override {
        record.requests.push_back({space, sampleRate, 0, 0, 0});
        return std::make_unique<RecordingConvolver>(
            record, std::vector<float>{static_cast<float>(space + 1) / 8.0f});
    }

    std::unique_ptr<modules::Convolver> createFromAudio(const dsp::AudioData& impulse,
                                                        double sampleRate, double first,
                                                        double second) override {
        record.requests.push_back({-1, sampleRate, impulse.left.size(), first, second});
        return std::make_unique<RecordingConvolver>(record, impulse.left);
    }
};

}  // namespace orvane::testing

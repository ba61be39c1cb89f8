// Decoding audio files for preview and sample import: any supported audio file
// (WAV, AIFF, CAF, FLAC, MP3, AAC, ALAC, Vorbis, MP4, Matroska) becomes two
// channels of 32-bit floats at a requested sample rate, at most about ten
// minutes of it.
#pragma once

#include <string>
#include <vector>

namespace orvane_studio::decode {

// Two equally long channels, one value per frame.
struct Decoded {
    std::vector<float> left;
    std::vector<float> right;
};

// The decoded audio, or the error text that tells why there is none.
struct DecodeResult {
    Decoded audio;
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// The longest stretch decoded from a file: 600 s at the requested rate. The
// packet that crosses the limit is kept whole, up to kLongestPacket frames
// past the limit: every packet of the supported codecs is shorter (FLAC's
// longest frame is 65535), while a container can hold raw samples in one
// block of any length.
inline constexpr long long kMaxSeconds = 600;
inline constexpr long long kLongestPacket = 65536;

// Damaged packets skipped one after another; past them the rest of the file
// is taken as unreadable, and decoding keeps what came before.
inline constexpr int kMostDamagedInARow = 64;

inline constexpr const char* kDamaged = "the file is damaged";
inline constexpr const char* kUnsupportedFeature = "the file uses a feature Orvane cannot read";
inline constexpr const char* kNoAudio = "the file contains no audio";

// Sample rates accepted for a file and for the requested output, in Hz. Below
// the range, resampling a few frames to the output rate would make an output
// far larger than the file; above it, ten minutes of audio would not fit in
// memory.
inline constexpr float kLowestRate = 1000.0f;
inline constexpr float kHighestRate = 384000.0f;

// Decodes the file at `path` to `rate` Hz. A file whose own rate is within
// 0.5 Hz of `rate` keeps its own rate; a stream whose rate changes on the way
// (chained Ogg, joined MP3s) is resampled part by part, each at its own rate.
// Mono files give the same samples on both channels; of more than two
// channels the first two are kept. Samples are finite and within
// -4..4. At most 1 GiB of the file is read.
//
// Errors: the system's text when the file cannot be opened or memory runs
// out;
//   "this file is not an audio format Orvane can read"
//   "the file has no audio track"
//   "the file's codec (" + name + ") is not supported"
//   "the file's sample rate of " + rate + " Hz is not supported"
//   "the requested sample rate is not supported"
//   "the file is damaged"
//   "the file uses a feature Orvane cannot read"
//   "the file contains no audio" (also when resampling leaves no frame)
DecodeResult decode_file(const std::string& path, float rate);

}  // namespace orvane_studio::decode

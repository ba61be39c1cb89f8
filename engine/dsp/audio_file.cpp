/*
 * Turns the bytes of a WAV or AIFF file into float samples and hands the result out through a
 * cache keyed by path. loadAudioFile compares the file's stamp with the cached one and, on a miss,
 * reads the whole file into memory, where decodeFile picks readWav or readAiff by the container's
 * identifiers. Both readers give walkChunks a callback that gathers the format in local variables,
 * so a format chunk has to come before the samples it describes. They share decode, which checks
 * the sizes, allocates the channels and selects a fill instantiation. A loop is returned as a
 * candidate and accepted only once the frame count is known.
 */
#include "engine/dsp/audio_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "engine/project/file_read.h"

namespace orvane::dsp {

namespace {

using Byte = unsigned char;

[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw std::runtime_error(path + ": " + message);
}

// These readers work in 32 bits from the first shift on, so a top byte of 0x80 or more cannot
// overflow a signed int in le32 or be32.
std::uint32_t le16(const Byte* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t le32(const Byte* p) { return le16(p) | (le16(p + 2) << 16); }
std::uint32_t be16(const Byte* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const Byte* p) { return (be16(p) << 16) | be16(p + 2); }
std::uint64_t be64(const Byte* p) { return (std::uint64_t{be32(p)} << 32) | be32(p + 4); }

// Reads four bytes without a bounds check; callers make sure that they exist.
bool isId(const Byte* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The B bytes of one sample as an unsigned little-endian number, reversed
// first when the block is big-endian.
template <int B, bool BigEndian>
inline std::uint64_t rawSample(const Byte* p) {
    std::uint64_t v = 0;
    // Little-endian bytes 00 80 give 0x8000; a big-endian block takes the last byte first, so 80
    // 00 gives the same number.
    for (int k = 0; k < B; ++k) v |= std::uint64_t{p[BigEndian ? B - 1 - k : k]} << (8 * k);
    return v;
}

// One sample as float; a float sample that is not a finite number reads as 0.
// 8-bit data is signed in big-endian blocks (AIFF) and
// unsigned in little-endian ones (WAV, "sowt").
template <int B, bool BigEndian, bool Float>
inline float sampleValue(const Byte* p) {
    const std::uint64_t v = rawSample<B, BigEndian>(p);
    if constexpr (B == 1 && BigEndian) {
        return static_cast<float>(static_cast<std::int8_t>(v)) / 128.0f;
    } else if constexpr (B == 1) {
        return (static_cast<float>(v) - 128.0f) / 128.0f;
    } else if constexpr (B == 2) {
        return static_cast<float>(static_cast<std::int16_t>(v)) / 32768.0f;
    } else if constexpr (B == 3) {
        // Shifting left by 8 moves the sign from bit 23 to bit 31, and the arithmetic shift back
        // copies it down. Bytes 00 00 80 become 0x800000, then 0x80000000, then -8388608, which
        // reads as -1.0.
        const std::int32_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(v << 8)) >> 8;
        return static_cast<float>(s) / 8388608.0f;
    } else if constexpr (B == 4 && Float) {
        const float x = std::bit_cast<float>(static_cast<std::uint32_t>(v));
        return std::isfinite(x) ? x : 0.0f;
    } else if constexpr (B == 4) {
        // The division runs in double so that rounding to float happens once; 0x7FFFFFFF rounds up
        // to exactly 1.0.
        return static_cast<float>(static_cast<std::int32_t>(v) / 2147483648.0);
    } else {
        static_assert(B == 8 && Float);
        // Doubles beyond the float range are clamped to it before narrowing.
        const double x = std::bit_cast<double>(v);
        if (!std::isfinite(x)) return 0.0f;
        constexpr double kLargest = std::numeric_limits<float>::max();
        return static_cast<float>(std::clamp(x, -kLargest, kLargest));
    }
}

// Channels 1 and 2 of every whole frame into left and right.
template <int B, bool BigEndian, bool Float>
void fill(AudioData& data, const Byte* first, std::size_t frames, std::size_t frameSize) {
    float* left = data.left.data();
    // decode leaves the right channel empty for mono, and the null pointer then skips the second
    // read in the loop.
    float* right = data.right.empty() ? nullptr : data.right.data();
    for (std::size_t i = 0; i < frames; ++i) {
        // The step covers the samples of all channels, so a third and later channel is passed
        // over.
        const Byte* frame = first + i * frameSize;
        left[i] = sampleValue<B, BigEndian, Float>(frame);
        if (right) right[i] = sampleValue<B, BigEndian, Float>(frame + B);
    }
}

// Turns the run-time byte order into a template argument, so the choice is made once per block
// instead of once per sample.
template <int B, bool Float>
void fillOrdered(AudioData& data, const Byte* first, std::size_t frames, std::size_t frameSize,
                 bool bigEndian) {
    if (bigEndian) {
        fill<B, true, Float>(data, first, frames, frameSize);
    } else {
        fill<B, false, Float>(data, first, frames, frameSize);
    }
}

// Converts one block of interleaved samples into data.left / data.right; a
// trailing partial frame is ignored. `channels` is at least 1.
void decode(AudioData& data, const Byte* first, std::size_t length, int channels, int bits,
            bool isFloat, bool bigEndian, const std::string& path) {
    // Has to come before the division below: 0 bits would make the frame size 0.
    if (bits < 1 || bits > 64) fail(path, "unsupported audio format");
    // Rounds up to whole bytes, so 12-bit samples take 2 bytes each.
    const int bytesPerSample = (bits + 7) / 8;
    const std::size_t frameSize = static_cast<std::size_t>(bytesPerSample) * channels;
    const std::size_t frames = length / frameSize;
    // Counts the two kept channels at most, and is checked before anything is allocated. Mono with
    // 134217729 frames needs 536870916 bytes, 4 more than the limit, and is refused.
    const std::uint64_t decodedBytes =
        static_cast<std::uint64_t>(frames) * (channels >= 2 ? 2u : 1u) * sizeof(float);
    if (decodedBytes > kMaxDecodedAudioBytes) {
        fail(path, "the decoded audio needs " + byteSizeText(decodedBytes) +
                       ", more than the limit of " + byteLimitText(kMaxDecodedAudioBytes));
    }
    data.left.resize(frames);
    if (channels >= 2) {
        data.right.resize(frames);
    } else {
        // A file may hold several sample blocks; without this, a mono block after a stereo one
        // would keep the old right channel.
        data.right.clear();
    }
    if (frames == 0) return;  // the bit-depth check belongs to the first sample

    // The float flag matters only for 4 and 8 bytes. Narrower samples are read as integers
    // whatever the flag says, and 8-byte integers fall through to the failure below.
    switch (bytesPerSample) {
        case 1:
            return fillOrdered<1, false>(data, first, frames, frameSize, bigEndian);
        case 2:
            return fillOrdered<2, false>(data, first, frames, frameSize, bigEndian);
        case 3:
            return fillOrdered<3, false>(data, first, frames, frameSize, bigEndian);
        case 4:
            if (isFloat) return fillOrdered<4, true>(data, first, frames, frameSize, bigEndian);
            return fillOrdered<4, false>(data, first, frames, frameSize, bigEndian);
        case 8:
            if (isFloat) return fillOrdered<8, true>(data, first, frames, frameSize, bigEndian);
            break;
        default:
            break;
    }
    fail(path, "unsupported bit depth");
}

// One chunk of a RIFF or FORM container: its id and the part of its data
// that the file holds.
struct Chunk {
    // Both pointers lead into the file's own buffer, so a chunk must not outlive it.
    const Byte* id;
    const Byte* data;
    std::size_t usable;
};

// Visits every chunk from byte 12 on. Offsets are 64-bit, so a stated size
// near 2^32 ends the walk instead of wrapping into the current chunk.
template <typename Visit>
void walkChunks(const std::vector<Byte>& file, bool bigEndian, Visit&& visit) {
    const std::uint64_t size = file.size();
    // Skips the container's id, size and type. The container's stated size is never used; the
    // length of the buffer bounds the walk.
    std::uint64_t pos = 12;
    while (pos + 8 <= size) {
        const Byte* header = file.data() + pos;
        const std::uint64_t stated = bigEndian ? be32(header + 4) : le32(header + 4);
        // The loop condition guarantees 8 header bytes, so the subtraction cannot go below zero.
        const std::uint64_t usable = std::min(stated, size - pos - 8);
        visit(Chunk{header, header + 8, static_cast<std::size_t>(usable)});
        // Moves by the stated size, not the usable one, plus a pad byte after odd sizes: a chunk
        // of 3 bytes advances 8 + 3 + 1 = 12. The step is at least 8, so the walk ends.
        pos += 8 + stated + (stated & 1);
    }
}

// A loop as read from the file, in 64 bits so that an end of 2^32 - 1 plus
// one and a start near 2^32 plus two cannot wrap past the checks.
struct LoopCandidate {
    bool present = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

LoopCandidate readWav(AudioData& data, const std::vector<Byte>& file, const std::string& path) {
    int formatTag = 0;
    int channels = 0;
    int bits = 0;
    bool decoded = false;
    LoopCandidate loop;
    walkChunks(file, false, [&](const Chunk& chunk) {
        const Byte* d = chunk.data;
        if (isId(chunk.id, "fmt ") && chunk.usable >= 16) {
            formatTag = static_cast<int>(le16(d));
            channels = static_cast<int>(le16(d + 2));
            data.sampleRate = le32(d + 4);
            bits = static_cast<int>(le16(d + 14));
            // The extensible tag keeps the real one in the first two bytes of its sub-format, at
            // offset 24. With fewer than 26 bytes the tag stays 0xFFFE and is refused at the
            // samples.
            if (formatTag == 0xFFFE && chunk.usable >= 26)
                formatTag = static_cast<int>(le16(d + 24));
        } else if (isId(chunk.id, "data")) {
            // Zero channels means that no usable format came first or that the format states zero;
            // either would make decode divide by zero.
            if (channels == 0) fail(path, "the audio data comes before its format");
            if (formatTag != 1 && formatTag != 3) {
                fail(path, "compressed WAV files are not supported, save it as PCM");
            }
            decode(data, d, chunk.usable, channels, bits, formatTag == 3, false, path);
            decoded = true;
        } else if (isId(chunk.id, "smpl") && chunk.usable >= 60 && le32(d + 28) != 0) {
            // 60 bytes are the 36 fixed ones and one loop record of 24. Only the first record is
            // read.
            loop.present = true;
            loop.start = le32(d + 44);
            // The stored end is the last frame played, while AudioData wants the frame after it:
            // 99 becomes 100.
            loop.end = std::uint64_t{le32(d + 48)} + 1;
        }
    });
    if (!decoded) fail(path, "no audio in this WAV file");
    return loop;
}

// The 80-bit extended float of AIFF: sign, 15-bit exponent biased by 16383,
// 64-bit mantissa with an explicit integer bit.
double extendedToDouble(const Byte* p) {
    const bool negative = (p[0] & 0x80) != 0;
    const int exponent = static_cast<int>(((p[0] & 0x7F) << 8) | p[1]);
    const std::uint64_t mantissa = be64(p + 2);
    if (exponent == 0 && mantissa == 0) return 0.0;
    // The mantissa is read as an integer, so the bias grows by 63 to 16446. For 44100 the exponent
    // is 16398 and the mantissa 0xAC44 shifted up by 48; scaling by 2^-48 gives 44100. Values too
    // large for a double become infinity, which decodeFile refuses.
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16446);
    return negative ? -value : value;
}

LoopCandidate readAiff(AudioData& data, const std::vector<Byte>& file, const std::string& path) {
    const bool isAifc = isId(file.data() + 8, "AIFC");
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    bool littleEndian = false;
    bool decoded = false;
    // Markers and the loop's marker ids are only collected during the walk and matched after it,
    // because INST may come before MARK.
    std::map<std::uint32_t, std::uint32_t> markers;
    std::uint32_t playMode = 0;
    std::uint32_t beginMarker = 0;
    std::uint32_t endMarker = 0;
    walkChunks(file, true, [&](const Chunk& chunk) {
        const Byte* d = chunk.data;
        if (isId(chunk.id, "COMM") && chunk.usable >= 18) {
            channels = static_cast<int>(be16(d));
            bits = static_cast<int>(be16(d + 6));
            data.sampleRate = extendedToDouble(d + 8);
            isFloat = false;
            littleEndian = false;
            if (isAifc && chunk.usable >= 22) {
                const Byte* type = d + 18;
                if (isId(type, "NONE")) {
                } else if (isId(type, "sowt")) {
                    littleEndian = true;
                } else if (isId(type, "fl32") || isId(type, "FL32")) {
                    isFloat = true;
                    // The encoding fixes the width, so the bit count stated in the chunk is
                    // overruled.
                    bits = 32;
                } else if (isId(type, "fl64") || isId(type, "FL64")) {
                    isFloat = true;
                    bits = 64;
                } else {
                    fail(path, "compressed AIFF files are not supported");
                }
            }
        } else if (isId(chunk.id, "SSND") && chunk.usable >= 8) {
            if (channels == 0) fail(path, "the audio data comes before its format");
            // An offset past the chunk leaves no sample bytes (never a
            // length that wraps below zero).
            const std::uint64_t offset = be32(d);
            const std::uint64_t room = chunk.usable - 8;
            const std::size_t length = offset <= room ? static_cast<std::size_t>(room - offset) : 0;
            const Byte* first = d + 8 + (offset <= room ? offset : room);
            decode(data, first, length, channels, bits, isFloat, !littleEndian, path);
            decoded = true;
        } else if (isId(chunk.id, "MARK") && chunk.usable >= 2) {
            const std::uint32_t count = be16(d);
            // 9 bytes are the count and the smallest marker: id 2, position 4, name length 1.
            if (count == 0 || chunk.usable < 9) return;
            std::size_t pos = 2;
            for (std::uint32_t i = 0; i < count && pos + 7 <= chunk.usable; ++i) {
                // Assignment lets a later marker with the same id replace the earlier one.
                markers[be16(d + pos)] = be32(d + pos + 2);
                const std::size_t name = 1 + std::size_t{d[pos + 6]};  // count byte and text
                // The length byte and text are padded to an even total: a one-letter name advances
                // 6 + 2 = 8, a two-letter name 6 + 3 + 1 = 10.
                pos += 6 + name + (name & 1);
            }
        } else if (isId(chunk.id, "INST") && chunk.usable >= 14) {
            playMode = be16(d + 8);
            beginMarker = be16(d + 10);
            endMarker = be16(d + 12);
        }
    });
    if (!decoded) fail(path, "no audio in this AIFF file");

    LoopCandidate loop;
    const auto begin = markers.find(beginMarker);
    const auto end = markers.find(endMarker);
    // Both marker ids must be known. The end position is taken as it is, without the one added for
    // WAV.
    if (playMode != 0 && begin != markers.end() && end != markers.end()) {
        loop.present = true;
        loop.start = begin->second;
        loop.end = end->second;
    }
    return loop;
}

// Decodes a whole file held in memory.
void decodeFile(AudioData& data, const std::vector<Byte>& file, const std::string& path) {
    if (file.size() < 12) fail(path, "not an audio file");
    const Byte* head = file.data();
    LoopCandidate loop;
    if (isId(head, "RIFF") && isId(head + 8, "WAVE")) {
        loop = readWav(data, file, path);
    } else if (isId(head, "FORM") && (isId(head + 8, "AIFF") || isId(head + 8, "AIFC"))) {
        loop = readAiff(data, file, path);
    } else {
        fail(path, "use WAV or AIFF files");
    }

    // Written as a negation so that a rate that is not a number would fail too.
    if (data.left.empty() || !(data.sampleRate > 0)) fail(path, "the file is empty");
    // An AIFF rate can decode to infinity or to anything up to 2^16384.
    if (!(data.sampleRate >= kMinFileSampleRate && data.sampleRate <= kMaxFileSampleRate)) {
        fail(path, "unsupported sample rate");
    }
    const std::uint64_t frames = data.left.size();
    // A loop that breaks these rules is dropped without refusing the file. The start is added to
    // rather than subtracted from the end, which could wrap. Since end is at most the frame count,
    // which the decoded limit caps at 134217728, both casts below keep their value.
    if (loop.present && loop.end <= frames && loop.start + 2 <= loop.end) {
        data.loop = true;
        data.loopStart = static_cast<std::uint32_t>(loop.start);
        data.loopEnd = static_cast<std::uint32_t>(loop.end);
    }
}

struct CacheEntry {
    // Holds the stamp the data was read under. The weak pointer lets the audio go when its last
    // user does, though the entry itself stays in the map.
    std::optional<FileStamp> stamp;
    std::weak_ptr<const AudioData> data;
};

}  // namespace

std::shared_ptr<const AudioData> loadAudioFile(const std::string& path) {
    // Taken before the file is read: if the file changes in between, the stored stamp is the older
    // one and the next call reads again.
    const std::optional<FileStamp> stamp = regularFileStamp(path);

    static std::mutex lock;
    static std::map<std::string, CacheEntry> cache;
    // Held through reading and decoding, so two threads asking for one file share one object;
    // loads of other paths wait as well.
    const std::lock_guard<std::mutex> guard(lock);

    CacheEntry& entry = cache[path];
    // Without a stamp there is no way to tell that the file is unchanged, so it is read again.
    if (stamp && entry.stamp == stamp) {
        if (std::shared_ptr<const AudioData> held = entry.data.lock()) return held;
    }

    auto data = std::make_shared<AudioData>();
    {
        const std::vector<Byte> file = readRegularFile(path);
        decodeFile(*data, file, path);
    }
    // Reached only when decoding succeeded. An exception above leaves the entry with its earlier
    // stamp and data.
    entry.stamp = stamp;
    entry.data = data;
    return data;
}

}  // namespace orvane::dsp

// Audio file loader: decoding throughput in MB/s of file read (each load is a
// cache miss because nothing holds the previous result) and the time of a
// cache hit (a held, unchanged file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/dsp/audio_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Every generator sizes its data from this count, and aiff16 also writes it as the frame count, so
// header and samples agree. The largest file here, float stereo, has 16,000,000 data bytes, well
// inside the 32-bit size fields.
constexpr std::uint32_t kFrames = 2'000'000;  // about 45 s at 44.1 kHz

// Only the low 16 bits of v are kept: 0x1234 becomes 12 34 when big and 34 12 otherwise.
void put16(Bytes& b, std::uint32_t v, bool big) {
    if (big) {
        b.push_back(std::uint8_t(v >> 8));
        b.push_back(std::uint8_t(v));
    } else {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    }
}
// The order of the halves is chosen here and the order inside each half by put16, so both need the
// same flag: 0x11223344 little-endian gives 44 33 22 11.
void put32(Bytes& b, std::uint32_t v, bool big) {
    put16(b, big ? v >> 16 : v & 0xFFFF, big);
    put16(b, big ? v & 0xFFFF : v >> 16, big);
}
// Reads exactly four characters, so a shorter id must be padded, as "fmt " is with its space.
void putId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(id[i]));
}

// Noise samples of `bits` (8..64), `channels` interleaved.
Bytes samples(int bits, int channels) {
    // The constant seed gives the same bytes on every run, which keeps results comparable.
    std::mt19937 random(1);
    Bytes out(std::size_t(kFrames) * channels * (bits / 8));
    for (auto& byte : out) byte = std::uint8_t(random());
    if (bits == 32 || bits == 64) {  // keep float data finite: clear each top exponent bit
        const std::size_t step = bits / 8;
        // In little-endian data the last byte of each sample holds the sign and the top exponent
        // bits. The mask clears the sign too, so each float lies from 0 to below 2.
        for (std::size_t i = step - 1; i < out.size(); i += step) out[i] &= 0x3F;
    }
    return out;
}

Bytes wav(int tag, int bits, int channels) {
    const Bytes data = samples(bits, channels);
    Bytes b;
    b.reserve(64 + data.size());
    putId(b, "RIFF");
    // Counts what follows this field: 4 for "WAVE", 24 for the fmt chunk, 8 for the data chunk's
    // header, then the samples. 16-bit stereo gives 8,000,036.
    put32(b, std::uint32_t(4 + 24 + 8 + data.size()), false);
    putId(b, "WAVE");
    putId(b, "fmt ");
    put32(b, 16, false);
    put16(b, tag, false);
    put16(b, channels, false);
    put32(b, 44100, false);
    put32(b, 44100 * channels * bits / 8, false);
    put16(b, channels * bits / 8, false);
    put16(b, bits, false);
    putId(b, "data");
    put32(b, std::uint32_t(data.size()), false);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes aiff16(int channels) {
    const Bytes data = samples(16, channels);
    Bytes b;
    b.reserve(64 + data.size());
    putId(b, "FORM");
    // 4 for "AIFF", 26 for COMM with its 8-byte header, and 16 for the SSND header plus its two
    // zero words.
    put32(b, std::uint32_t(4 + 26 + 16 + data.size()), true);
    putId(b, "AIFF");
    putId(b, "COMM");
    put32(b, 18, true);
    put16(b, channels, true);
    put32(b, kFrames, true);
    put16(b, 16, true);
    // The sample rate is a 10-byte extended float in AIFF, which completes COMM's 18 bytes: 2 + 4
    // + 2 + 10.
    const std::uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), rate, rate + 10);
    putId(b, "SSND");
    put32(b, std::uint32_t(8 + data.size()), true);
    put32(b, 0, true);
    put32(b, 0, true);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The benchmark's files, written once into a folder removed at exit.
class Files {
public:
    // The process id keeps benchmarks running at the same time out of each other's folder.
    Files() : folder_(fs::temp_directory_path() / ("orvane-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
    }
    ~Files() {
        // With an error code remove_all reports a failed removal instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Files are keyed by name alone and make runs only on the first request, so one name must
    // always come with the same contents. The returned reference stays valid as more files are
    // added, because map nodes do not move.
    const std::string& get(const std::string& name, Bytes (*make)()) {
        auto found = paths_.find(name);
        if (found != paths_.end()) return found->second;
        const fs::path path = folder_ / name;
        const Bytes bytes = make();
        // The temporary stream closes at the end of this statement, so the data is flushed before
        // loadUncached asks for the file's size.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return paths_[name] = path.string();
    }

private:
    fs::path folder_;
    std::map<std::string, std::string> paths_;
};

Files& files() {
    static Files f;
    return f;
}

void loadUncached(benchmark::State& state, const std::string& name, Bytes (*make)()) {
    const std::string& path = files().get(name, make);
    const auto size = fs::file_size(path);
    for (auto _ : state) {
        auto data = orvane::dsp::loadAudioFile(path);  // dropped: the next load decodes again
        benchmark::DoNotOptimize(data->left.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void BM_LoadWav16Stereo(benchmark::State& s) {
    loadUncached(s, "w16.wav", [] { return wav(1, 16, 2); });
}
void BM_LoadWav24Stereo(benchmark::State& s) {
    loadUncached(s, "w24.wav", [] { return wav(1, 24, 2); });
}
void BM_LoadWavFloat32Stereo(benchmark::State& s) {
    loadUncached(s, "f32.wav", [] { return wav(3, 32, 2); });
}
void BM_LoadWav8Mono(benchmark::State& s) {
    loadUncached(s, "w8.wav", [] { return wav(1, 8, 1); });
}
void BM_LoadAiff16Stereo(benchmark::State& s) {
    loadUncached(s, "a16.aif", [] { return aiff16(2); });
}

void BM_CacheHit(benchmark::State& state) {
    const std::string& path = files().get("w16.wav", [] { return wav(1, 16, 2); });
    const auto held = orvane::dsp::loadAudioFile(path);
    for (auto _ : state) {
        auto again = orvane::dsp::loadAudioFile(path);
        benchmark::DoNotOptimize(again.get());
    }
    // Compares with the held result itself, not its contents, so an equal file decoded anew would
    // still count as a miss.
    if (orvane::dsp::loadAudioFile(path) != held) state.SkipWithError("the cache missed");
}

BENCHMARK(BM_LoadWav16Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWav24Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWavFloat32Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWav8Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAiff16Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit);

}  // namespace

// Decoding bombs: files that declare more than ten minutes, as holes that read
// as silence or as tiny files that decode to a lot. Each decode keeps ten
// minutes at 48 kHz (or what 1 GiB of the file holds) and should take well
// under two seconds, since sample import runs it on the event loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "studio/src/decode/decode.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path path = [] {
        fs::path p =
            fs::temp_directory_path() / ("orvane-decode-bench-" + std::to_string(getpid()));
        fs::create_directories(p);
        std::atexit([] { fs::remove_all(folder()); });
        return p;
    }();
    return path;
}

// A 16-bit WAV declaring `seconds` of `channels` at `rate`, its data a hole.
std::string sparseWav(const std::string& name, int channels, std::uint32_t rate, double seconds) {
    const std::uint64_t align = std::uint64_t(channels) * 2;
    const std::uint64_t data = std::uint64_t(seconds * rate) * align;
    std::vector<char> header;
    const auto text = [&](const char* tag) { header.insert(header.end(), tag, tag + 4); };
    const auto number = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) header.push_back(char(value >> (8 * i)));
    };
    text("RIFF");
    number(36 + data, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2);
    number(channels, 2);
    number(rate, 4);
    number(rate * align, 4);
    number(align, 2);
    number(16, 2);
    text("data");
    number(data, 4);
    const std::string path = (folder() / name).string();
    std::ofstream(path, std::ios::binary).write(header.data(), std::streamsize(header.size()));
    fs::resize_file(path, header.size() + data);
    return path;
}

// The issue's own recipe: ten minutes and ten seconds of 384 kHz silence in
// about 113 KB of FLAC, made by the ffmpeg tool.
std::string silentFlac() {
    const std::string path = (folder() / "silence.flac").string();
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
        "anullsrc=r=384000:cl=mono -t 610 -c:a flac '" +
        path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

void decodeBomb(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    std::size_t frames = 0;
    for (auto _ : state) {
        const auto result = orvane_studio::decode::decode_file(path, 48000.0f);
        if (!result.ok()) state.SkipWithError(result.error.c_str());
        frames = result.audio.left.size();
    }
    state.counters["seconds_kept"] = double(frames) / 48000.0;
}

void BM_Sparse8ChannelsAt384k(benchmark::State& state) {
    static const std::string path = sparseWav("8ch.wav", 8, 384000, 610);
    decodeBomb(state, path);
}
BENCHMARK(BM_Sparse8ChannelsAt384k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sparse2ChannelsAt48k(benchmark::State& state) {
    static const std::string path = sparseWav("48k.wav", 2, 48000, 650);
    decodeBomb(state, path);
}
BENCHMARK(BM_Sparse2ChannelsAt48k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Mono1kHz(benchmark::State& state) {
    static const std::string path = sparseWav("1k.wav", 1, 1000, 700);
    decodeBomb(state, path);
}
BENCHMARK(BM_Mono1kHz)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TinyFlacAt384k(benchmark::State& state) {
    static const std::string path = silentFlac();
    decodeBomb(state, path);
}
BENCHMARK(BM_TinyFlacAt384k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

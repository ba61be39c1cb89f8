// orvane-loops: prints the checksums of the preview loops (the golden file), or writes
// every loop as a 32-bit float stereo WAV file to listen to.
//
//   build/studio/src/loops/orvane-loops checksums > studio/src/loops/loops.golden
//   orvane-loops wav FOLDER [RATE]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/tools/wav_writer.h"
#include "studio/src/loops/loop_checksum.h"
#include "studio/src/loops/loops.h"

namespace {

// The rates are printed in this order, one block of lines per rate, so adding, removing or
// swapping an entry changes the golden output.
constexpr float kGoldenRates[] = {44100.0f, 48000.0f};

// Prints to stderr, so a redirected stdout never picks the text up, and returns the exit code so
// that main can return the call directly.
int usage() {
    std::fprintf(stderr,
                 "usage: orvane-loops checksums\n"
                 "       orvane-loops wav FOLDER [RATE]\n");
    return 2;
}

void print_checksums() {
    std::printf(
        "# Checksums of the preview loops: rate, id, frames, FNV-1a 64 of the float bits.\n"
        "# They follow the C library's exp, exp2 and sin.\n"
        "# Regenerate: build/studio/src/loops/orvane-loops checksums > "
        "studio/src/loops/loops.golden\n");
    for (const float rate : kGoldenRates)
        for (const std::string& line : orvane_studio::loops::checksum_lines(rate))
            std::printf("%s\n", line.c_str());
}

void write_wavs(const std::string& folder, int rate) {
    using namespace orvane_studio::loops;
    // Takes the two channels instead of the loop object, which lets Loop and Stereo results share
    // it. The path is printed after the write returns, so a write that throws leaves its path
    // unlisted.
    const auto write = [&](const std::string& id, const auto& left, const auto& right) {
        const std::string path = folder + "/" + id + ".wav";
        orvane::render::writeFloatWav(path, left, right, rate);
        std::printf("%s\n", path.c_str());
    };
    for (const Loop& loop : make_all(static_cast<float>(rate)))
        write(loop.id, loop.left, loop.right);
    // The kick is rendered apart from the loops of make_all and gets its file name here.
    const Stereo kick = kick_loop(static_cast<float>(rate));
    write("kick", kick.left, kick.right);
}

}  // namespace

// Exit codes: 0 on success, 1 when the work throws, 2 for wrong arguments. Argument counts must
// match exactly, so "checksums extra" ends in the usage text.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "checksums" && argc == 2) {
            print_checksums();
            return 0;
        }
        if (mode == "wav" && (argc == 3 || argc == 4)) {
            // atoi gives 0 for text without a leading number, which the range check then rejects.
            const int rate = argc == 4 ? std::atoi(argv[3]) : 48000;
            if (rate < 8000 || rate > 384000) {
                std::fprintf(stderr, "orvane-loops: the rate must be 8000 to 384000 Hz\n");
                return 2;
            }
            write_wavs(argv[2], rate);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-loops: %s\n", e.what());
        return 1;
    }
    return usage();
}

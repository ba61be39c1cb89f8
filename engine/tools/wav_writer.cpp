/*
 * Builds the complete WAV file in memory and then puts it on disk in one step. put16, put32 and
 * tag append the header fields in little-endian order, and the samples follow with left and right
 * interleaved. The bytes go to a temporary file, which takes the target's name only after write,
 * flush and close have succeeded.
 */
#include "engine/tools/wav_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace orvane::render {
namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
void tag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

}  // namespace

void writeFloatWav(const std::string& path, const std::vector<float>& left,
                   const std::vector<float>& right, int rate) {
    if (left.size() != right.size()) throw std::runtime_error(path + ": channels differ in length");
    const uint64_t frames = left.size();
    const uint64_t dataBytes = frames * 8;
    // The 64 bytes held back leave room for the header, so the 32-bit RIFF size below cannot wrap.
    if (dataBytes > 0xFFFFFFFFull - 64)
        throw std::runtime_error(path + ": too long for a WAV file");

    std::vector<uint8_t> b;
    b.reserve(static_cast<size_t>(dataBytes) + 64);
    tag(b, "RIFF");
    // Counts what follows this field: "WAVE" 4, the fmt chunk 8 + 16, the fact chunk 8 + 4, the
    // data header 8, then the samples. Four frames give 48 + 32 = 80.
    put32(b, static_cast<uint32_t>(4 + 24 + 12 + 8 + dataBytes));
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 3);  // IEEE float
    put16(b, 2);
    put32(b, static_cast<uint32_t>(rate));
    put32(b, static_cast<uint32_t>(rate) * 8);
    put16(b, 8);
    put16(b, 32);
    tag(b, "fact");
    put32(b, 4);
    put32(b, static_cast<uint32_t>(frames));
    tag(b, "data");
    put32(b, static_cast<uint32_t>(dataBytes));
    for (uint64_t i = 0; i < frames; ++i) {
        for (float s : {left[i], right[i]}) {
            uint32_t bits;
            std::memcpy(&bits, &s, 4);
            put32(b, bits);
        }
    }

    const std::string temp = path + ".tmp-orvane";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) throw std::runtime_error(path + ": cannot write: " + std::strerror(errno));
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // ok stands last here and below so that flush and close run even after a failed write.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::remove(temp.c_str());
        throw std::runtime_error(path + ": cannot write: " + std::strerror(errno));
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw std::runtime_error(path + ": cannot write: " + ec.message());
    }
}

}  // namespace orvane::render

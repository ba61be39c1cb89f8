/*
 * Encodes a block of RGBA pixels as a complete PNG file held in memory. Rows go from top to
 * bottom: each is filtered against the unfiltered row above it, prefixed with its filter number
 * and fed to one deflate stream that spans the whole picture. Once that stream is finished, the
 * signature and the chunks are put around its output. A failure at any stage comes back as text in
 * place of the bytes.
 */
#include "studio/src/thumbs/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace orvane_studio::thumbs {
namespace {

constexpr std::size_t kPixelBytes = 4;
constexpr std::uint32_t kLargestChunk = 2147483647u;
constexpr int kLevel = 6;

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours by taking the one
// nearest to a + b - c. The order of the tests settles ties, a before b before c, and a decoder
// must make the same choice. With a=10, b=20, c=10 the estimate is 20, so b is returned.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

// The sum of the bytes read as signed values, in magnitude: 0x01 and 0xff both count 1.
std::uint64_t signed_sum(std::span<const std::uint8_t> bytes) {
    std::uint64_t sum = 0;
    // A byte of 254 counts as 2 and 128 as 128, the largest a single byte can add.
    for (const std::uint8_t b : bytes) sum += b < 128 ? b : 256u - b;
    return sum;
}

// Most significant byte first, as PNG stores its numbers: 37 becomes 0, 0, 0, 37.
void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: length, type, data and the CRC of type and data.
void chunk(Bytes& out, const char (&type)[5], std::span<const std::uint8_t> data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the CRC covers the type and the data but not the
    // length.
    const std::size_t start = out.size();
    // Four bytes only, which leaves out the literal's terminating NUL.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

std::string zlib_text(const z_stream& stream, int code) {
    // zlib sets msg for some failures only, so the numeric code is the fallback.
    if (stream.msg) return stream.msg;
    return std::string("the compressor failed (zlib error ") + std::to_string(code) + ")";
}

// A deflate stream that frees itself.
struct Deflater {
    // Must be zeroed before deflateInit: null allocator fields make zlib use its own.
    z_stream stream{};
    int init = Z_OK;
    Deflater() { init = deflateInit(&stream, kLevel); }
    ~Deflater() {
        if (init == Z_OK) deflateEnd(&stream);
    }
    // A copy would share the compressor's state, and both destructors would end it.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses `input` onto the end of `out`; Z_OK, or Z_STREAM_END after Z_FINISH.
    int feed(std::span<const std::uint8_t> input, int flush, Bytes& out) {
        stream.next_in = const_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        for (;;) {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            const int code = deflate(&stream, flush);
            // Whatever this pass produced is moved out at once, so the next pass can reuse the
            // whole buffer.
            out.insert(out.end(), buffer.data(), buffer.data() + buffer.size() - stream.avail_out);
            if (code == Z_STREAM_END) return code;
            if (code != Z_OK) return code;
            // Space left in the buffer shows that zlib has no more output to hand over for now. A
            // full buffer may mean more is waiting, so the loop goes round again; with Z_FINISH it
            // runs until the stream ends.
            if (stream.avail_out != 0 && stream.avail_in == 0 && flush == Z_NO_FLUSH) return Z_OK;
        }
    }

    std::array<std::uint8_t, 1 << 16> buffer;
};

}  // namespace

void filter_row(Filter filter, std::span<const std::uint8_t> row,
                std::span<const std::uint8_t> above, std::span<std::uint8_t> out) {
    // Differences wrap modulo 256, so 5 - 10 is stored as 251 and a decoder's wrapping addition
    // restores 5.
    const std::size_t n = row.size();
    switch (filter) {
        case Filter::none:
            std::copy(row.begin(), row.end(), out.begin());
            break;
        case Filter::sub:
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] -
                                                   (i >= kPixelBytes ? row[i - kPixelBytes] : 0));
            break;
        case Filter::up:
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            break;
        case Filter::average:
            for (std::size_t i = 0; i < n; ++i) {
                const int left = i >= kPixelBytes ? row[i - kPixelBytes] : 0;
                // The sum is formed as an int, so 255 + 255 keeps its carry before being halved.
                out[i] = static_cast<std::uint8_t>(row[i] - ((left + above[i]) >> 1));
            }
            break;
        case Filter::paeth:
            for (std::size_t i = 0; i < n; ++i) {
                // The first pixel has no left neighbours; with zeros in their place the Paeth
                // predictor returns the byte above, just as Up does.
                const bool first = i < kPixelBytes;
                out[i] = static_cast<std::uint8_t>(row[i] -
                                                   paeth(first ? 0 : row[i - kPixelBytes], above[i],
                                                         first ? 0 : above[i - kPixelBytes]));
            }
            break;
    }
}

Filter choose_filter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> above,
                     std::vector<std::uint8_t>& scratch) {
    const std::size_t n = row.size();
    // Resized before the spans are taken, since growing the vector could move its storage.
    scratch.resize(2 * n);
    std::span<std::uint8_t> best(scratch.data(), n);
    std::span<std::uint8_t> trial(scratch.data() + n, n);
    static constexpr std::array<Filter, 4> kOrder = {Filter::up, Filter::sub, Filter::average,
                                                     Filter::paeth};
    Filter chosen = kOrder[0];
    std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
    for (const Filter filter : kOrder) {
        filter_row(filter, row, above, trial);
        const std::uint64_t sum = signed_sum(trial);
        // Accepting equality hands a tie to the later filter. For a first row of pixels 10, 20, 30
        // the sums are Up 240, Sub 120, Average 180 and Paeth 120, so Paeth is chosen.
        if (sum <= smallest) {
            smallest = sum;
            chosen = filter;
            // Swapping the spans keeps the winner without copying it; the next trial overwrites
            // the loser.
            std::swap(best, trial);
        }
        // Without this stop a later filter that also sums to 0 would take the tie.
        if (sum == 0) break;
    }
    // After an odd number of swaps the winner lies in the second half, which the resize below cuts
    // off.
    if (best.data() != scratch.data()) std::copy(best.begin(), best.end(), scratch.begin());
    scratch.resize(n);
    return chosen;
}

std::variant<Bytes, std::string> render_png(std::span<const std::uint8_t> pixels,
                                            std::uint32_t width, std::uint32_t height) {
    // Zero sides must be refused before the division by the stride below.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return std::string("the picture has no pixels to encode");
    const std::size_t stride = static_cast<std::size_t>(width) * kPixelBytes;
    // Dividing avoids a product that could overflow. For 12 bytes at 2 x 1 the quotient 1 matches,
    // and only the remainder of 4 reveals the mismatch.
    if (pixels.size() / stride != height || pixels.size() % stride != 0)
        return std::string("the pixel buffer does not match the picture size");

    Deflater deflater;
    if (deflater.init != Z_OK) return zlib_text(deflater.stream, deflater.init);
    Bytes compressed;
    compressed.reserve(pixels.size() / 4 + 65536);
    const std::vector<std::uint8_t> zero_row(stride, 0);
    std::vector<std::uint8_t> line;  // filter type byte and the filtered row
    std::vector<std::uint8_t> scratch;
    line.reserve(stride + 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::span<const std::uint8_t> row = pixels.subspan(y * stride, stride);
        const std::span<const std::uint8_t> above = y == 0
                                                        ? std::span<const std::uint8_t>(zero_row)
                                                        : pixels.subspan((y - 1) * stride, stride);
        const Filter filter = choose_filter(row, above, scratch);
        line.assign(1, static_cast<std::uint8_t>(filter));
        line.insert(line.end(), scratch.begin(), scratch.end());
        const int code = deflater.feed(line, Z_NO_FLUSH, compressed);
        if (code != Z_OK) return zlib_text(deflater.stream, code);
    }
    // Compressed data may still be held inside zlib; finishing with no new input brings it out
    // along with the stream's trailer.
    const int end = deflater.feed({}, Z_FINISH, compressed);
    if (end != Z_STREAM_END) return zlib_text(deflater.stream, end);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.reserve(compressed.size() + 64);
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", header);
    std::span<const std::uint8_t> data(compressed);
    // The stream may be cut at any byte, since a reader joins the IDAT chunks before inflating.
    do {
        const std::size_t part = std::min<std::size_t>(data.size(), kLargestChunk);
        chunk(png, "IDAT", data.first(part));
        data = data.subspan(part);
    } while (!data.empty());
    chunk(png, "IEND", {});
    return png;
}

}  // namespace orvane_studio::thumbs

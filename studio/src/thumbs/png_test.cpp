// The PNG writer: what libpng reads back, the chunks written, and the row
// filter each row gets.
#include "studio/src/thumbs/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvane_studio::thumbs {
namespace {

struct Chunk {
    std::string type;
    Bytes data;
};

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The chunks after the signature, each with a checked CRC.
std::vector<Chunk> chunks(const Bytes& png) {
    std::vector<Chunk> out;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = be32(&png[at]);
        Chunk c{std::string(png.begin() + at + 4, png.begin() + at + 8),
                Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)};
        const uLong crc = crc32(0L, &png[at + 4], 4 + length);
        EXPECT_EQ(be32(&png[at + 8 + length]), crc) << c.type;
        out.push_back(std::move(c));
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return out;
}

// The image data inflated: per row a filter byte and the filtered bytes.
Bytes inflated(const Bytes& png) {
    Bytes stream;
    for (const Chunk& c : chunks(png))
        if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
    Bytes out(1 << 20);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, stream.data(), stream.size()), Z_OK);
    out.resize(size);
    return out;
}

std::vector<int> row_filters(const Bytes& png, std::uint32_t width) {
    const Bytes raw = inflated(png);
    std::vector<int> filters;
    for (std::size_t at = 0; at < raw.size(); at += 1 + width * 4) filters.push_back(raw[at]);
    return filters;
}

// The pixels as libpng decodes them, as 8-bit RGBA.
Bytes libpng_pixels(const Bytes& png, std::uint32_t& width, std::uint32_t& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    return pixels;
}

Bytes encoded(const Bytes& pixels, std::uint32_t width, std::uint32_t height) {
    auto png = render_png(pixels, width, height);
    EXPECT_TRUE(std::holds_alternative<Bytes>(png)) << std::get<std::string>(png);
    return std::holds_alternative<Bytes>(png) ? std::get<Bytes>(png) : Bytes();
}

TEST(Png, LibpngReadsBackTheSamePixelsFromOnlyTheThreeChunks) {
    const std::uint32_t w = 37, h = 23;
    Bytes pixels(w * h * 4);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Smooth areas, noise and transparent pixels, so that every filter has rows to win.
        pixels[i] = (i / (w * 4)) % 3 == 0 ? static_cast<std::uint8_t>(seed >> 24)
                                           : static_cast<std::uint8_t>(i % 4 == 3 ? i / 7 : i / 3);
    }
    const Bytes png = encoded(pixels, w, h);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    const std::vector<Chunk> list = chunks(png);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].type, "IHDR");
    EXPECT_EQ(list[1].type, "IDAT");
    EXPECT_EQ(list[2].type, "IEND");
    EXPECT_EQ(list[0].data, (Bytes{0, 0, 0, 37, 0, 0, 0, 23, 8, 6, 0, 0, 0}));
    std::uint32_t rw = 0, rh = 0;
    EXPECT_EQ(libpng_pixels(png, rw, rh), pixels);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    for (const int filter : row_filters(png, w)) EXPECT_NE(filter, 0) << "None is never chosen";
}

struct FilterCase {
    const char* name;
    std::vector<std::uint8_t> first;   // one row of 3 pixels
    std::vector<std::uint8_t> second;  // the row below it
    std::vector<int> filters;          // the filter of each row
};

class Filters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filters, EachRowTakesTheSmallestSumInTheOrderUpSubAveragePaeth) {
    const FilterCase& c = GetParam();
    Bytes pixels = c.first;
    pixels.insert(pixels.end(), c.second.begin(), c.second.end());
    EXPECT_EQ(row_filters(encoded(pixels, 3, 2), 3), c.filters);
}

INSTANTIATE_TEST_SUITE_P(Rows, Filters,
                         ::testing::Values(
                             // A ramp in the first row: above it is zero, so Paeth predicts from
                             // the left exactly as Sub does, and on the tie the later filter wins.
                             // The row below repeats it: Up gives all zeros.
                             FilterCase{"ramp then repeat",
                                        {10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30},
                                        {10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30},
                                        {4, 2}},
                             // Every filter gives zeros: Up, the first tried, is taken at once.
                             FilterCase{"zero rows",
                                        std::vector<std::uint8_t>(12, 0),
                                        std::vector<std::uint8_t>(12, 0),
                                        {2, 2}},
                             // A flat row under a noisy one: Sub's zeros after the first pixel win.
                             FilterCase{"flat under noise",
                                        {0, 255, 0, 255, 255, 0, 255, 0, 0, 255, 0, 255},
                                        std::vector<std::uint8_t>(12, 100),
                                        {2, 1}},
                             // Filtered bytes count by their signed size: under 255s, Up's bytes
                             // 1, -1, 1 (sum 12) beat Sub's 0, -2, 2 (sum 16); read unsigned, Up
                             // would sum 1028 and lose.
                             FilterCase{"signed bytes",
                                        std::vector<std::uint8_t>(12, 255),
                                        {0, 0, 0, 0, 254, 254, 254, 254, 0, 0, 0, 0},
                                        {4, 2}}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

TEST(Png, RefusesAZeroSideAndAMismatchedBuffer) {
    EXPECT_TRUE(std::holds_alternative<std::string>(render_png({}, 0, 1)));
    EXPECT_TRUE(std::holds_alternative<std::string>(render_png(Bytes(4), 1, 0)));
    EXPECT_TRUE(std::holds_alternative<std::string>(render_png(Bytes(12), 2, 2)));
    EXPECT_TRUE(std::holds_alternative<Bytes>(render_png(Bytes(4), 1, 1)));
}

}  // namespace
}  // namespace orvane_studio::thumbs

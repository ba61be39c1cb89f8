/*
 * Tests the PNG and JPEG codecs on files built in memory: damaged JPEGs, a PNG that inflates to
 * far more than its header declares, interlaced PNGs and a PNG encoded again. Fixtures come from
 * the shared helpers, or are patched or written by the small builders here. The tests then expect
 * a refusal, a declared size or exact pixels. The damaged JPEGs are tried twice, directly and
 * embedded in documents, and the memory check runs in a child process so that its peak is measured
 * apart from the other tests.
 */
#include "gui/vg/image_codecs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "gui/vg/testing/image_fixtures.h"
#include "gui/vg/testing/probe_canvas.h"

namespace tvg {
namespace {

using testing::base64;
using testing::declaredPng;
using testing::twoColourJpeg;
using testing::twoColourPng;

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A JPEG whose scan names Huffman tables 3 that no DHT segment defined.
std::string jpegWithUndefinedTables() {
    std::string jpeg = twoColourJpeg(16, 16);
    const size_t sos = jpeg.find("\xff\xda");
    const auto components = static_cast<uint8_t>(jpeg[sos + 4]);
    // After the two marker bytes come a two-byte length, the component count at +4, and then an id
    // and a table byte per component, so the table bytes sit at +6, +8 and so on. In 0x33 one half
    // names the DC table and the other the AC table.
    for (uint8_t c = 0; c < components; ++c) jpeg[sos + 6 + 2 * c] = '\x33';
    return jpeg;
}

// A Huffman table segment whose 16 code counts add up to 16 x 255 codes (at most 256 exist).
std::string jpegWithOversizedHuffmanTable() {
    // The segment length 0x33 is 51: 2 for itself, 1 for the table id, 16 counts and 32 symbols.
    // The explicit 7 is needed because the literal contains zero bytes, where a plain C string
    // would end.
    std::string jpeg("\xff\xd8\xff\xc4\x00\x33\x00", 7);
    jpeg += std::string(16, '\xff');
    jpeg += std::string(32, '\x01');
    return jpeg;
}

TEST(ImageCodecs, HostileJpegsAreRefusedAndDoNotSpoilTheNextDecode) {
    const std::string good = twoColourJpeg(16, 16);
    // The first case announces 0x13 = 19 bytes, the length, a table id and 16 counts, but stops
    // after two counts. The last keeps six bytes from the frame marker on, which ends it in the
    // middle of the height.
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"9 bytes ending inside a Huffman table",
         std::string("\xff\xd8\xff\xc4\x00\x13\x00\xff\xff", 9)},
        {"a Huffman table of more than 256 codes", jpegWithOversizedHuffmanTable()},
        {"a scan naming an undefined Huffman table", jpegWithUndefinedTables()},
        {"a frame header cut short", good.substr(0, good.find("\xff\xc0") + 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(detail::decodeJpeg(bytes(c.data), c.data.size()));
        // Decoding the good file after each hostile one still works.
        const auto image = detail::decodeJpeg(bytes(good), good.size());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 16u);
    }
    // These two files hold no frame header at all, so the probe has no size to report either.
    EXPECT_FALSE(detail::jpegSize(bytes(cases[0].data), cases[0].data.size()));
    EXPECT_FALSE(detail::jpegSize(bytes(cases[1].data), cases[1].data.size()));

    // The same data reaches the decoder through images inside SVG and Lottie documents.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string url = "data:image/jpeg;base64," + base64(c.data);
        const std::string svg =
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><image href=")" + url +
            R"(" width="4" height="4"/></svg>)";
        // In the Lottie asset "e": 1 marks the image as embedded, so "p" holds the URL itself; the
        // layer of type 2 shows it through its refId.
        const std::string lottie =
            R"({"v": "5.7.0", "fr": 30, "ip": 0, "op": 10, "w": 4, "h": 4, "assets": [)"
            R"({"id": "i", "w": 4, "h": 4, "u": "", "e": 1, "p": ")" +
            url + R"("}], "layers": [{"ty": 2, "refId": "i", "ind": 1, "ip": 0, "op": 10}]})";
        for (const auto& [data, type] : {std::pair{svg, "svg"}, std::pair{lottie, "lottie+json"}}) {
            Picture* p = Picture::gen();
            // Which error comes back is left open; the load just must not succeed.
            EXPECT_NE(p->load(data.data(), static_cast<uint32_t>(data.size()), type, nullptr, true),
                      Result::Success)
                << type;
            Paint::rel(p);
        }
    }
}

TEST(ImageCodecs, HeaderProbesReadTheDeclaredSizeWithoutDecoding) {
    // At four bytes a pixel this picture would take 16500 * 16500 * 4 = 1,089,000,000 bytes. The
    // probe still has to report its size, while the decoder has to refuse it.
    const std::string png = declaredPng(16500, 16500);
    const auto pngSize = detail::imageSize(bytes(png), png.size());
    ASSERT_TRUE(pngSize);
    EXPECT_EQ(pngSize->width, 16500u);
    EXPECT_EQ(pngSize->height, 16500u);
    EXPECT_FALSE(detail::decodePng(bytes(png), png.size())) << "larger than a picture may be";
    const std::string jpeg = twoColourJpeg(40, 24);
    const auto jpegSize = detail::imageSize(bytes(jpeg), jpeg.size());
    ASSERT_TRUE(jpegSize);
    EXPECT_EQ(jpegSize->width, 40u);
    EXPECT_EQ(jpegSize->height, 24u);
    // The temporary string lives until the end of the full expression, so the pointer is valid
    // during the call.
    EXPECT_FALSE(detail::imageSize(bytes(std::string("GIF89a...")), 9));
}

TEST(ImageCodecs, PngImageDataIsInflatedOnlyAsFarAsTheDeclaredRows) {
    // One pixel whose image data inflates to 2 GiB.
    const std::string bomb = declaredPng(1, 1, 2048);
    ASSERT_LT(bomb.size(), size_t{4} << 20);
    const testing::ChildRun run = testing::runInChild([&] {
        const auto image = detail::decodePng(bytes(bomb), bomb.size());
        return image && image->width == 1 && image->height == 1 ? 0 : 1;
    });
    EXPECT_EQ(run.exitCode, 0) << "the one declared row decodes";
    // The limit is 16 MiB, far below the 2 GiB that inflating and keeping everything would take.
    EXPECT_LT(run.peakKiB, 16 * 1024) << "peak memory above an idle child, KiB";
}

// A w x h interlaced RGBA PNG whose pixel (x, y) is (x, y, 100, 255), written with libpng.
std::string interlacedPng(uint32_t w, uint32_t h) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // The io pointer is the output string, to which libpng's successive pieces are
            // appended in order.
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y) {
        // The rows point into rgba, so it must not be resized before the image is written.
        rows[y] = &rgba[static_cast<size_t>(y) * w * 4];
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = rows[y] + x * 4;
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 100, p[3] = 255;
        }
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ImageCodecs, InterlacedPngsDecodeWholeAtAnySize) {
    // The height is one more than the width, so mixing them up would show. Small sides leave
    // interlace passes empty: a 1 x 2 image has pixels only in the first and the last of the
    // seven.
    for (uint32_t side : {1u, 3u, 20u}) {
        SCOPED_TRACE(side);
        const std::string png = interlacedPng(side, side + 1);
        const auto image = detail::decodePng(bytes(png), png.size());
        ASSERT_TRUE(image);
        ASSERT_EQ(image->height, side + 1);
        for (uint32_t y = 0; y < image->height; ++y)
            for (uint32_t x = 0; x < image->width; ++x)
                ASSERT_EQ(image->pixels[y * image->width + x], 0xff000064u | (x << 16) | (y << 8))
                    << x << ", " << y;
    }
}

TEST(ImageCodecs, PngWrittenAgainKeepsStraightColours) {
    const std::string png = twoColourPng(6, 2);
    auto image = detail::decodePng(bytes(png), png.size());
    ASSERT_TRUE(image);
    image->pixels[0] = 0x80800000u;  // red at half alpha, premultiplied
    const auto again = detail::encodePng(*image);
    ASSERT_TRUE(again);
    const auto decoded = detail::decodePng(again->data(), again->size());
    ASSERT_TRUE(decoded);
    // Exact equality is possible for the changed pixel: red 128 at alpha 128 is written as 128 *
    // 255 / 128 = 255 and read back as 255 * 128 / 255 = 128.
    EXPECT_EQ(decoded->pixels, image->pixels);
}

}  // namespace
}  // namespace tvg

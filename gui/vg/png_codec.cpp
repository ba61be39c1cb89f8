// PNG with libpng. Errors unwind through setjmp in small frames that own nothing; the reader and
// the pixels are owned outside them. Rows are read up to the declared height and no further:
// data after the last row is never inflated.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>

#include "gui/vg/image_codecs.h"
#include "gui/vg/image_reading.h"
#include "gui/vg/picture_limits.h"
#include "gui/vg/pixel_format.h"

namespace tvg::detail {

namespace {

// Ancillary chunks (text, ICC profiles) are skipped when larger than this.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;

struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > in->size - in->at) png_error(png, "read past the end of the data");
    std::memcpy(out, in->data + in->at, length);
    in->at += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// A read struct with its info struct, freed together.
class PngReader {
public:
    PngReader(const uint8_t* data, size_t size) : input_{data, size, 0} {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the chunks up to the image data; false when they are damaged.
    bool readHeader() {
        if (!png_ || !info_) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_read_fn(png_, &input_, readFromMemory);
        png_set_user_limits(png_, kMaxPictureSide, kMaxPictureSide);
        png_set_chunk_malloc_max(png_, kMaxChunkBytes);
        png_read_info(png_, info_);
        width_ = png_get_image_width(png_, info_);
        height_ = png_get_image_height(png_, info_);
        return true;
    }

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // Reads every row into the image, premultiplied.
    bool readRows(PixelImage& image) {
        std::vector<png_bytep> rows(image.height);
        for (uint32_t y = 0; y < image.height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(image.pixels.data() +
                                                  static_cast<size_t>(y) * image.width);
        if (!readInto(rows.data())) return false;
        if constexpr (std::endian::native == std::endian::big) {
            for (uint32_t& p : image.pixels) p = __builtin_bswap32(p);
        }
        for (uint32_t& p : image.pixels)
            p = premultiplied(alphaOf(p), redOf(p), greenOf(p), blueOf(p));
        return true;
    }

private:
    // Every row as 8-bit B, G, R, A bytes: the 0xAARRGGBB word in little-endian order.
    bool readInto(png_bytepp rows) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_bgr(png_);
        png_set_add_alpha(png_, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        if (png_get_rowbytes(png_, info_) != static_cast<size_t>(width_) * 4)
            png_error(png_, "unexpected row size");
        png_read_image(png_, rows);
        return true;
    }

    MemoryInput input_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

}  // namespace

std::optional<ImageSize> pngSize(const uint8_t* data, size_t size) {
    if (!isPng(data, size)) return std::nullopt;
    return probeWith<PngReader>(data, size);
}

std::optional<PixelImage> decodePng(const uint8_t* data, size_t size) {
    if (!isPng(data, size)) return std::nullopt;
    return decodeWith<PngReader>(data, size);
}

namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// Writes rows of straight R, G, B, A bytes; false on any error.
bool writeRows(png_structp png, png_infop info, const PixelImage& image, png_bytepp rows,
               std::vector<uint8_t>* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendToVector, flushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> encodePng(const PixelImage& image) {
    if (image.width == 0 || image.height == 0) return std::nullopt;
    try {
        std::vector<uint8_t> rgba(image.pixels.size() * 4);
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const uint32_t p = image.pixels[i];
            const uint32_t a = alphaOf(p);
            uint8_t* o = &rgba[i * 4];
            o[0] = static_cast<uint8_t>(a ? straight(redOf(p), a) : 0);
            o[1] = static_cast<uint8_t>(a ? straight(greenOf(p), a) : 0);
            o[2] = static_cast<uint8_t>(a ? straight(blueOf(p), a) : 0);
            o[3] = static_cast<uint8_t>(a);
        }
        std::vector<png_bytep> rows(image.height);
        for (uint32_t y = 0; y < image.height; ++y)
            rows[y] = &rgba[static_cast<size_t>(y) * image.width * 4];
        std::vector<uint8_t> out;
        png_structp png =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        const bool ok = info && writeRows(png, info, image, rows.data(), &out);
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (!ok) return std::nullopt;
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace tvg::detail

// PNG with libpng. Errors unwind through setjmp in small frames that own nothing; the reader and
// the pixels are owned outside them.
#include <png.h>

#include <algorithm>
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
// Input is handed to the decoder in pieces of this size, so that it stops soon after the last
// row: a stream whose extra data would inflate to gigabytes is never inflated further.
constexpr size_t kPiece = 4096;

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// A progressive read: the data is fed piece by piece until the header (readHeader) or the last
// row (readRows) has arrived, and no further.
class PngReader {
public:
    PngReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ~PngReader() { reset(); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the chunks up to the image data; false when they are damaged.
    bool readHeader() {
        if (!start(nullptr)) return false;
        return feed() && width_ > 0;
    }

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // Reads every row into the image (read again from the start), premultiplied.
    bool readRows(PixelImage& image) {
        if (!start(&image) || !feed() || rowsLeft_ > 0) return false;
        if constexpr (std::endian::native == std::endian::big) {
            for (uint32_t& p : image.pixels) p = __builtin_bswap32(p);
        }
        for (uint32_t& p : image.pixels)
            p = premultiplied(alphaOf(p), redOf(p), greenOf(p), blueOf(p));
        return true;
    }

private:
    void reset() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        png_ = nullptr;
        info_ = nullptr;
    }

    bool start(PixelImage* image) {
        reset();
        image_ = image;
        done_ = false;
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!info_) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_chunk_malloc_max(png_, kMaxChunkBytes);
        png_set_progressive_read_fn(png_, this, onInfo, onRow, onEnd);
        return true;
    }

    bool feed() {
        if (setjmp(png_jmpbuf(png_))) return false;
        for (size_t at = 0; at < size_ && !done_; at += kPiece) {
            png_process_data(png_, info_, const_cast<png_bytep>(data_ + at),
                             std::min(kPiece, size_ - at));
        }
        return done_;
    }

    static PngReader& self(png_structp png) {
        return *static_cast<PngReader*>(png_get_progressive_ptr(png));
    }

    static void onInfo(png_structp png, png_infop info) {
        PngReader& r = self(png);
        r.width_ = png_get_image_width(png, info);
        r.height_ = png_get_image_height(png, info);
        if (!r.image_) {
            r.done_ = true;
            return;
        }
        if (r.image_->width != r.width_ || r.image_->height != r.height_)
            png_error(png, "the image changed");
        // Every row as 8-bit B, G, R, A bytes: the 0xAARRGGBB word in little-endian order.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != static_cast<size_t>(r.width_) * 4)
            png_error(png, "unexpected row size");
        r.lastPass_ = passes - 1;
        r.rowsLeft_ = r.height_;
    }

    static void onRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
        PngReader& r = self(png);
        if (!r.image_ || number >= r.height_) return;
        if (row) {
            png_progressive_combine_row(
                png,
                reinterpret_cast<png_bytep>(r.image_->pixels.data() +
                                            static_cast<size_t>(number) * r.width_),
                row);
        }
        if (pass == r.lastPass_ && r.rowsLeft_ > 0 && --r.rowsLeft_ == 0) r.done_ = true;
    }

    static void onEnd(png_structp png, png_infop) {
        PngReader& r = self(png);
        // Small interlaced images may leave the last passes empty.
        r.rowsLeft_ = 0;
        r.done_ = true;
    }

    const uint8_t* data_;
    size_t size_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    PixelImage* image_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int lastPass_ = 0;
    uint32_t rowsLeft_ = 0;
    bool done_ = false;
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

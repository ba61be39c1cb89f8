// JPEG with libjpeg-turbo. Errors unwind through setjmp in small frames that own nothing; the
// decompressor and the pixels are owned outside them.
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "gui/vg/image_codecs.h"
#include "gui/vg/image_reading.h"
#include "gui/vg/picture_limits.h"

namespace tvg::detail {

namespace {

// A progressive JPEG may split its data into many scans, each a pass over the whole image;
// real files use about ten.
constexpr int kMaxScans = 256;
// Working memory of the decoder (a progressive image keeps all its coefficients).
constexpr long kMaxDecoderBytes = 512L << 20;

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
void onMessage(j_common_ptr) {}

void onProgress(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMaxScans) onError(info);
}

class JpegReader {
public:
    JpegReader(const uint8_t* data, size_t size) : data_(data), size_(size) {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = onError;
        errors_.base.output_message = onMessage;
        progress_.progress_monitor = onProgress;
    }
    ~JpegReader() {
        if (created_) jpeg_destroy_decompress(&info_);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    bool readHeader() {
        if (setjmp(errors_.jump)) return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        info_.mem->max_memory_to_use = kMaxDecoderBytes;
        info_.progress = &progress_;
        jpeg_mem_src(&info_, data_, static_cast<unsigned long>(size_));
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return false;
        return true;
    }

    uint32_t width() const { return info_.image_width; }
    uint32_t height() const { return info_.image_height; }

    // Decodes into rows of 0xFFRRGGBB words (opaque, so premultiplied as they are).
    bool readRows(PixelImage& image) {
        if (setjmp(errors_.jump)) return false;
        info_.out_color_space =
            std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
        jpeg_start_decompress(&info_);
        if (info_.output_width != image.width || info_.output_height != image.height ||
            info_.output_components != 4)
            return false;
        while (info_.output_scanline < info_.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(
                image.pixels.data() + static_cast<size_t>(info_.output_scanline) * image.width);
            if (jpeg_read_scanlines(&info_, &row, 1) != 1) return false;
        }
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    jpeg_decompress_struct info_{};
    ErrorManager errors_{};
    jpeg_progress_mgr progress_{};
    bool created_ = false;
};

}  // namespace

std::optional<ImageSize> jpegSize(const uint8_t* data, size_t size) {
    if (!isJpeg(data, size)) return std::nullopt;
    return probeWith<JpegReader>(data, size);
}

std::optional<PixelImage> decodeJpeg(const uint8_t* data, size_t size) {
    if (!isJpeg(data, size)) return std::nullopt;
    return decodeWith<JpegReader>(data, size);
}

std::optional<ImageSize> imageSize(const uint8_t* data, size_t size) {
    if (isPng(data, size)) return pngSize(data, size);
    if (isJpeg(data, size)) return jpegSize(data, size);
    return std::nullopt;
}

std::optional<PixelImage> decodeImage(const uint8_t* data, size_t size) {
    if (isPng(data, size)) return decodePng(data, size);
    if (isJpeg(data, size)) return decodeJpeg(data, size);
    return std::nullopt;
}

}  // namespace tvg::detail

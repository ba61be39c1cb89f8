/*
 * Writes frames with libpng's row-based writer and reads them back with its simplified in-memory
 * reader. Writing goes through encode, which only reports success or failure; writeRgbaPng owns
 * the file, cleans up after a failure and turns it into an exception. Both directions use rows
 * packed without gaps, one 32-bit word a pixel.
 */
#include "gui/tools/png_file.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/project/file_read.h"

namespace orvane::gui {

namespace {

// unique_ptr does not call its deleter for null, so a failed open never reaches fclose.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors through longjmp; this keeps the jump inside one C-style function.
bool encode(std::FILE* file, const uint32_t* pixels, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp, because a jump back must not skip the destructor of anything created
    // after it. Row y starts at word y * width: with a width of 600, row 2 starts at word 1200.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(
            const_cast<uint32_t*>(pixels + static_cast<size_t>(y) * static_cast<size_t>(width)));
    // setjmp returns zero at first; an error in any libpng call below jumps back here with a
    // nonzero result. It must therefore come before those calls. A size libpng refuses, such as a
    // zero side, also ends here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void writeRgbaPng(const std::string& path, const uint32_t* pixels, int width, int height) {
    // The path is UTF-8; on Windows the file is opened through its UTF-16 form.
    const std::filesystem::path target = pathFromUtf8(path);
    // Appended to the full name, "x.png.tmp" for "x.png", so the file lies in the target's own
    // folder and the rename stays within one file system.
    std::filesystem::path temp = target;
    temp += ".tmp";
    std::error_code ec;
    {
#ifdef _WIN32
        std::unique_ptr<std::FILE, FileClose> file(_wfopen(temp.c_str(), L"wb"));
#else
        std::unique_ptr<std::FILE, FileClose> file(std::fopen(temp.c_str(), "wb"));
#endif
        if (!file) throw std::runtime_error("cannot write " + path);
        // Flushing here brings out write errors, such as a full disk, while the old target is
        // still untouched.
        if (!encode(file.get(), pixels, width, height) || std::fflush(file.get()) != 0) {
            // Closed before removal, since Windows does not delete a file that is open this way.
            file.reset();
            std::filesystem::remove(temp, ec);
            throw std::runtime_error("cannot write " + path);
        }
    }
    // The block above has closed the file by now. The rename replaces an existing target in one
    // step, so a failed run does not leave a half-written picture under that name.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // A second error code, so that `ec` still holds the rename's reason for the message.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw std::runtime_error("cannot write " + path + ": " + ec.message());
    }
}

std::vector<uint32_t> readRgbaPng(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> bytes;
    try {
        bytes = readRegularFile(path);
    } catch (const std::exception&) {
        throw std::runtime_error("cannot read " + path);
    }
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw std::runtime_error("cannot read " + path);
    // Makes libpng convert whatever colour type the file has to 8-bit RGBA. The row stride of 0
    // below means rows packed without gaps.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error("cannot decode " + path);
    }
    // The caller's width and height are set only after the decoding has succeeded.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

}  // namespace orvane::gui

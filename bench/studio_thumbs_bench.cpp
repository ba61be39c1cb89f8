// Project thumbnails: a cache hit, a miss for the Timbre template at 560
// wide (the render, the encoding and the cache write), and our PNG encoder
// against libpng at level 6 with its own filter choice, on the same 2048 x
// 4096 pixels of the Timbre interface.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "studio/src/engine/engine.h"
#include "studio/src/gui/gui.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/library/templates/create_project.h"
#include "studio/src/thumbs/thumbs.h"

namespace {

using namespace orvane_studio;
namespace fs = std::filesystem;

// A Timbre project in a scratch HOME, made once.
const std::string& timbre_project() {
    // Created before the lambda below, which reads its path. The object is never deleted, so the
    // folder's path stays usable until the process ends.
    static orvane::bench::ScratchFolder* home = new orvane::bench::ScratchFolder;
    // The lambda runs on the first call only. It changes HOME for the whole process before the
    // project is made, and clears the two XDG variables so that values inherited from the user's
    // session cannot override it. A failed creation leaves an empty string, which later calls
    // return without trying again.
    static const std::string dir = [] {
        ::setenv("HOME", home->path.c_str(), 1);
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("XDG_MUSIC_DIR");
        library::Result<std::string> made = library::create_project("timbre", "Bench", "Me");
        return made.ok() ? made.value() : std::string();
    }();
    return dir;
}

void BM_ThumbnailCacheHit(benchmark::State& state) {
    const std::string& dir = timbre_project();
    // This untimed call does the rendering if no thumbnail is cached yet, so the loop below
    // measures hits alone.
    if (!std::holds_alternative<thumbs::Bytes>(thumbs::thumbnail(dir, 560))) {
        state.SkipWithError("no thumbnail");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(thumbs::thumbnail(dir, 560));
}
BENCHMARK(BM_ThumbnailCacheHit)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailMissTimbre560(benchmark::State& state) {
    const std::string& dir = timbre_project();
    const fs::path file = fs::path(dir) / "project.json";
    // Counting on from the file's own time gives each iteration a stamp not used before: after
    // three iterations it stands three seconds past the start. Whole seconds also keep the stamps
    // distinct on file systems with coarse times.
    auto when = fs::last_write_time(file);
    for (auto _ : state) {
        state.PauseTiming();
        when += std::chrono::seconds(1);
        fs::last_write_time(file, when);  // a new stamp: the next call renders
        state.ResumeTiming();
        auto png = thumbs::thumbnail(dir, 560);
        if (!std::holds_alternative<thumbs::Bytes>(png)) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_ThumbnailMissTimbre560)->Unit(benchmark::kMillisecond);

// The Timbre interface drawn at 2048 x 4096, the largest picture a thumbnail makes.
const std::vector<std::uint8_t>& largest_pixels() {
    // Drawn once and shared by both encoder benchmarks, so their times and sizes compare the same
    // input. A failure at any step leaves the vector empty.
    static const std::vector<std::uint8_t> pixels = [] {
        const std::string& dir = timbre_project();
        library::Result<std::string> json = library::read_project(dir);
        engine::Engine engine;
        std::vector<std::uint8_t> out;
        if (!json.ok()) return out;
        engine.load(json.value(), dir);
        std::optional<gui::Gui> gui = gui::Gui::create(engine.handle());
        // A load result that tests true counts as failure here.
        if (!gui || gui->load(json.value(), dir)) return out;
        ov_gui_tick(gui->handle(), 0.0);
        const std::uint8_t* drawn = ov_gui_render(gui->handle(), 2048, 4096);
        // Four bytes a pixel make 2048 * 4096 * 4 = 33,554,432 bytes. They are copied because the
        // engine and the interface are locals that end with this lambda.
        if (drawn) out.assign(drawn, drawn + std::size_t{2048} * 4096 * 4);
        return out;
    }();
    return pixels;
}

void BM_EncodeOurs2048x4096(benchmark::State& state) {
    // Fetched before the loop, so drawing the interface is not timed.
    const std::vector<std::uint8_t>& pixels = largest_pixels();
    std::size_t size = 0;
    for (auto _ : state) {
        auto png = thumbs::render_png(pixels, 2048, 4096);
        if (!std::holds_alternative<thumbs::Bytes>(png))
            state.SkipWithError("no PNG");
        else
            size = std::get<thumbs::Bytes>(png).size();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeOurs2048x4096)->Unit(benchmark::kMillisecond);

// Called by libpng with each run of encoded bytes; the io pointer is the vector handed to
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng at deflate level 6 with its default filter choice.
std::vector<std::uint8_t> libpng_encode(const std::vector<std::uint8_t>& pixels, int w, int h) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below jumps back here with a nonzero value. Both pointers are
    // set before this point, so they can still be freed, and the caller gets an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at w = 2048, row 1 starts at byte 8192. The offset is
    // widened before it is multiplied.
    for (int y = 0; y < h; ++y)
        png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * w * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_EncodeLibpng2048x4096(benchmark::State& state) {
    const std::vector<std::uint8_t>& pixels = largest_pixels();
    std::size_t size = 0;
    for (auto _ : state) size = libpng_encode(pixels, 2048, 4096).size();
    // A finished PNG is never empty, so zero means the error path was taken.
    if (size == 0) state.SkipWithError("libpng failed");
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeLibpng2048x4096)->Unit(benchmark::kMillisecond);

}  // namespace

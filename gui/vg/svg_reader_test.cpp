// The SVG reader against librsvg: every file of the corpus (testing/svg_corpus, the examples' SVGs)
// drawn by both at twice its size, pixel by pixel.
#include "gui/vg/svg_reader.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gui/vg/svg_check.h"
#include "gui/vg/testing/probe_canvas.h"

namespace tvg::testing {

namespace {

namespace fs = std::filesystem;

// Both drawings take their pixel size and their transform from this one factor, so that their
// pixel grids coincide.
constexpr int kScale = 2;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which the test turns into a failure.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs while the suite is being instantiated, before a test body starts. The directories are not
// searched recursively, and a missing one makes directory_iterator throw.
std::vector<fs::path> corpus() {
    std::vector<fs::path> files;
    for (const char* dir : {ORVANE_SVG_CORPUS_DIR, ORVANE_EXAMPLES_DIR "/effect/assets"}) {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".svg") files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting keeps the order of the tests the same from
    // run to run.
    std::sort(files.begin(), files.end());
    return files;
}

struct Drawn {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // premultiplied ARGB words
};

// librsvg's picture of the same checked markup, at the same size.
std::optional<Drawn> drawnByLibrsvg(const std::string& markup, double w, double h) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(markup.data()),
                                                   markup.size(), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    // The same 96 pixels per inch that toPixels() uses for physical units.
    rsvg_handle_set_dpi(handle, 96);
    Drawn d;
    // Rounded up so that a partly covered last column is kept: a width of 10.2 gives 20.4, hence
    // 21 pixels. drawnByLayer() must round the same way.
    d.width = static_cast<int>(std::ceil(w * kScale));
    d.height = static_cast<int>(std::ceil(h * kScale));
    // Cairo draws straight into this buffer, so it must not be resized while the surface exists.
    // Zero words are transparent pixels.
    d.pixels.assign(static_cast<size_t>(d.width) * d.height, 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(d.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, d.width, d.height, d.width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kScale, kScale);
    // The viewport is in unscaled units, because cairo_scale() already enlarges what is drawn
    // through it.
    const RsvgRectangle viewport{0, 0, w, h};
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return d;
}

// Draws with the reader under test. A refused file gives a Drawn without pixels and leaves w and h
// untouched; otherwise they receive the picture's size, which the test passes on to librsvg.
Drawn drawnByLayer(const std::string& bytes, float& w, float& h) {
    Drawn d;
    Picture* picture = Picture::gen();
    if (picture->load(bytes.data(), static_cast<uint32_t>(bytes.size()), "svg") !=
        Result::Success) {
        // The picture has not been handed to a canvas yet, so it is released here.
        Paint::rel(picture);
        return d;
    }
    picture->size(&w, &h);
    d.width = static_cast<int>(std::ceil(w * kScale));
    d.height = static_cast<int>(std::ceil(h * kScale));
    ProbeCanvas canvas(d.width, d.height);
    picture->transform({kScale, 0, 0, 0, kScale, 0, 0, 0, 1});
    canvas.add(picture);
    canvas.draw();
    d.pixels = canvas.words();
    return d;
}

// The share of pixels whose every channel is within the tolerance.
double agreement(const Drawn& a, const Drawn& b, int tolerance) {
    size_t same = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        bool ok = true;
        for (int shift : {0, 8, 16, 24}) {
            const int x = static_cast<int>((a.pixels[i] >> shift) & 0xff);
            const int y = static_cast<int>((b.pixels[i] >> shift) & 0xff);
            ok = ok && std::abs(x - y) <= tolerance;
        }
        same += ok;
    }
    return a.pixels.empty() ? 0 : static_cast<double>(same) / static_cast<double>(a.pixels.size());
}

class SvgReaderVsLibrsvg : public EngineTest, public ::testing::WithParamInterface<fs::path> {};

TEST_P(SvgReaderVsLibrsvg, DrawsTheFileAsLibrsvgDoes) {
    const std::string bytes = readFile(GetParam());
    ASSERT_FALSE(bytes.empty());
    float w = 0, h = 0;
    const Drawn ours = drawnByLayer(bytes, w, h);
    ASSERT_FALSE(ours.pixels.empty()) << "the reader refused the file";
    const std::optional<std::string> markup =
        detail::checkedSvg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "");
    ASSERT_TRUE(markup);
    const std::optional<Drawn> reference = drawnByLibrsvg(*markup, w, h);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->pixels.size(), ours.pixels.size());
    // Something is drawn at all: an empty picture would agree with an empty reference.
    size_t inked = 0;
    for (uint32_t p : reference->pixels) inked += (p >> 24) > 0;
    EXPECT_GT(inked, 0u);
    // Each channel may be off by 16 of 255, which leaves room for different antialiasing along
    // edges. In a picture of 10000 pixels, up to 200 may differ by more.
    EXPECT_GE(agreement(ours, *reference, 16), 0.98) << GetParam().filename();
}

class SvgReader : public EngineTest {};

// Text, filters, markers, patterns and animation are left out; what else the file holds is drawn.
TEST_F(SvgReader, LeavesOutWhatItDoesNotDrawAndDrawsTheRest) {
    const std::string markup =
        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
        "<defs><filter id='f'><feGaussianBlur stdDeviation='3'/></filter>"
        "<pattern id='p' width='4' height='4'><rect width='2' height='2'/></pattern>"
        "<marker id='m'><circle r='2'/></marker></defs>"
        "<rect width='20' height='20' fill='#ff0000' filter='url(#f)'>"
        "<animate attributeName='x' from='0' to='20' dur='1s'/></rect>"
        "<rect x='20' width='20' height='20' fill='url(#p) #00ff00'/>"
        "<path d='M0 10H40' stroke='url(#p)' marker-mid='url(#m)'/>"
        "<text x='0' y='15' fill='#0000ff'>label</text></svg>";
    Picture* picture = Picture::gen();
    ASSERT_EQ(picture->load(markup.data(), static_cast<uint32_t>(markup.size()), "svg"),
              Result::Success);
    ProbeCanvas canvas(40, 20);
    canvas.add(picture);
    canvas.draw();
    // The filtered rectangle unfiltered, the pattern's fallback colour; no text, no stroke.
    EXPECT_TRUE(near(canvas.at(10, 3), Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(near(canvas.at(30, 3), Rgba{0, 255, 0, 255}));
    // This point lies on the path's line at y = 10. It stays red because the stroke's pattern has
    // no fallback colour.
    EXPECT_TRUE(near(canvas.at(2, 10), Rgba{255, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Corpus, SvgReaderVsLibrsvg, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             // GoogleTest accepts letters, digits and underscores in parameter
                             // names, so "icon-a.svg" becomes "icon_a". The names must also be
                             // unique, so two stems may not differ in replaced characters alone.
                             std::string name = info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace

}  // namespace tvg::testing

// The effect's redraw at 2x (bench_vg's BM_EffectRedraw2x) with the SVG pictures drawn by librsvg
// instead of the layer's own reader: the yardstick for the reader's drawing cost on Linux. The
// SVG loader defined here takes the place of the layer's at link time, so everything but the
// drawing of SVG documents is the same code. Each picture is drawn by librsvg at the device size
// whenever the layer asks for it, as the layer draws a document it has not kept.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <optional>
#include <string>

#include "bench/effect_redraw.h"
#include "gui/vg/picture_loader.h"
#include "gui/vg/svg_check.h"

namespace tvg::detail {

namespace {

class LibrsvgPicture final : public PictureLoader {
public:
    LibrsvgPicture(RsvgHandle* handle, double width, double height)
        : handle_(handle), width_(width), height_(height) {}
    ~LibrsvgPicture() override { g_object_unref(handle_); }
    LibrsvgPicture(const LibrsvgPicture&) = delete;
    LibrsvgPicture& operator=(const LibrsvgPicture&) = delete;

    float width() const override { return static_cast<float>(width_); }
    float height() const override { return static_cast<float>(height_); }

    std::shared_ptr<const PixelImage> frame(uint32_t, uint32_t pw, uint32_t ph) const override {
        auto image = std::make_shared<PixelImage>(pw, ph);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(image->pixels.data()), CAIRO_FORMAT_ARGB32,
            static_cast<int>(pw), static_cast<int>(ph), static_cast<int>(pw * 4));
        cairo_t* cr = cairo_create(surface);
        // A document without a size of its own takes the box as its viewport.
        const double vw = width_ > 0 ? width_ : pw, vh = height_ > 0 ? height_ : ph;
        cairo_scale(cr, pw / vw, ph / vh);
        const RsvgRectangle viewport{0, 0, vw, vh};
        const bool drawn = rsvg_handle_render_document(handle_, cr, &viewport, nullptr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return drawn ? image : nullptr;
    }

private:
    RsvgHandle* handle_;
    double width_, height_;
};

}  // namespace

std::shared_ptr<PictureLoader> loadSvg(const uint8_t* data, size_t size,
                                       const std::string& resourceDir) {
    const std::optional<std::string> markup = checkedSvg(data, size, resourceDir);
    if (!markup) return nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(markup->data()),
                                                   markup->size(), nullptr);
    if (!handle) return nullptr;
    rsvg_handle_set_dpi(handle, 96);
    // The size in pixels when the document states one (width and height, or its viewBox), else
    // none.
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength lw{}, lh{};
        RsvgRectangle box{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lw, &hasHeight, &lh, &hasViewBox,
                                             &box);
        w = hasViewBox ? box.width : 0;
        h = hasViewBox ? box.height : 0;
    }
    return std::make_shared<LibrsvgPicture>(handle, w, h);
}

}  // namespace tvg::detail

namespace {

void BM_EffectRedraw2xLibrsvg(benchmark::State& state) { orvane::bench::effectRedraw2x(state); }
BENCHMARK(BM_EffectRedraw2xLibrsvg)->Unit(benchmark::kMillisecond);

}  // namespace

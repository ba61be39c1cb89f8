// SVG pictures with librsvg, drawn as vectors under the current transform.
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include "gui/vg/embedded_images.h"
#include "gui/vg/picture_loader.h"

namespace tvg::detail {

namespace {

// CSS pixels per inch: the unit conversions of width and height.
constexpr double kSvgDpi = 96;

class SvgPicture final : public PictureLoader {
public:
    SvgPicture(RsvgHandle* handle, double width, double height)
        : handle_(handle), width_(width), height_(height) {}
    ~SvgPicture() override { g_object_unref(handle_); }
    SvgPicture(const SvgPicture&) = delete;
    SvgPicture& operator=(const SvgPicture&) = delete;

    float width() const override { return static_cast<float>(width_); }
    float height() const override { return static_cast<float>(height_); }

    void draw(cairo_t* cr, float w, float h, uint32_t, double opacity) const override {
        if (w <= 0 || h <= 0) return;
        // Without a natural size the document's viewport is the box itself.
        const double vw = width_ > 0 ? width_ : w;
        const double vh = height_ > 0 ? height_ : h;
        cairo_save(cr);
        cairo_scale(cr, w / vw, h / vh);
        cairo_rectangle(cr, 0, 0, vw, vh);
        cairo_clip(cr);
        if (opacity < 1) cairo_push_group(cr);
        const RsvgRectangle viewport{0, 0, vw, vh};
        rsvg_handle_render_document(handle_, cr, &viewport, nullptr);
        if (opacity < 1) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity);
        }
        cairo_restore(cr);
    }

private:
    RsvgHandle* handle_;
    double width_;
    double height_;
};

// The document's width and height when both are absolute, else its viewBox, else 0 x 0.
void naturalSize(RsvgHandle* handle, double& width, double& height) {
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                         &viewBox);
    const bool absolute =
        hasWidth && hasHeight && w.unit != RSVG_UNIT_PERCENT && h.unit != RSVG_UNIT_PERCENT;
    if (absolute && rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return;
    if (hasViewBox) {
        width = viewBox.width;
        height = viewBox.height;
        return;
    }
    width = height = 0;
}

}  // namespace

std::shared_ptr<PictureLoader> loadSvg(const uint8_t* data, size_t size,
                                       const std::string& resourceDir) {
    if (!data || size == 0) return nullptr;
    if (!svgImagesAllowed(std::string_view(reinterpret_cast<const char*>(data), size), resourceDir))
        return nullptr;
    GInputStream* stream =
        g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), nullptr);
    // librsvg resolves references against the document's own file: a name inside the folder.
    GFile* base =
        resourceDir.empty() ? nullptr : g_file_new_for_path((resourceDir + "/picture.svg").c_str());
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    if (base) g_object_unref(base);
    g_object_unref(stream);
    if (!handle) {
        if (error) g_error_free(error);
        return nullptr;
    }
    rsvg_handle_set_dpi(handle, kSvgDpi);
    double width = 0, height = 0;
    naturalSize(handle, width, height);
    if (!(width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide)) {
        g_object_unref(handle);
        return nullptr;
    }
    return std::make_shared<SvgPicture>(handle, width, height);
}

}  // namespace tvg::detail

// SVG pictures with librsvg. The document is checked first (svg_check.h); librsvg gets the
// checked markup, with every image inlined and no base file, so it opens nothing by itself.
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <optional>

#include "gui/vg/picture_loader.h"
#include "gui/vg/svg_check.h"
#include "gui/vg/svg_document.h"

namespace tvg::detail {

namespace {

// CSS pixels per inch: the unit conversions of width and height.
constexpr double kSvgDpi = 96;

class SvgPicture final : public PictureLoader {
public:
    SvgPicture(RsvgHandle* handle, double width, double height)
        : document_(handle, width, height) {}
    float width() const override { return static_cast<float>(document_.width()); }
    float height() const override { return static_cast<float>(document_.height()); }
    const SvgDocument* svg() const override { return &document_; }

private:
    SvgDocument document_;
};

// An absolute length in pixels; -1 for percentages and font-relative units.
double pixels(const RsvgLength& l) {
    switch (l.unit) {
        case RSVG_UNIT_PX:
            return l.length;
        case RSVG_UNIT_IN:
            return l.length * kSvgDpi;
        case RSVG_UNIT_CM:
            return l.length * kSvgDpi / 2.54;
        case RSVG_UNIT_MM:
            return l.length * kSvgDpi / 25.4;
        case RSVG_UNIT_PT:
            return l.length * kSvgDpi / 72;
        case RSVG_UNIT_PC:
            return l.length * kSvgDpi / 6;
        default:
            return -1;
    }
}

// The document's width and height when both are absolute; one of them with the viewBox's aspect
// for the other; else the viewBox; else 0 x 0.
void naturalSize(RsvgHandle* handle, double& width, double& height) {
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                         &viewBox);
    const double pw = hasWidth ? pixels(w) : -1;
    const double ph = hasHeight ? pixels(h) : -1;
    const bool box = hasViewBox && viewBox.width > 0 && viewBox.height > 0;
    if (pw >= 0 && ph >= 0) {
        width = pw, height = ph;
    } else if (pw >= 0 && box) {
        width = pw, height = pw * viewBox.height / viewBox.width;
    } else if (ph >= 0 && box) {
        width = ph * viewBox.width / viewBox.height, height = ph;
    } else if (box) {
        width = viewBox.width, height = viewBox.height;
    } else {
        width = height = 0;
    }
}

}  // namespace

SvgDocument::SvgDocument(RsvgHandle* handle, double width, double height)
    : handle_(handle), width_(width), height_(height) {}

SvgDocument::~SvgDocument() { g_object_unref(handle_); }

std::shared_ptr<PictureLoader> loadSvg(const uint8_t* data, size_t size,
                                       const std::string& resourceDir) {
    const std::optional<std::string> markup = checkedSvg(data, size, resourceDir);
    if (!markup) return nullptr;
    GInputStream* stream = g_memory_input_stream_new_from_data(
        markup->data(), static_cast<gssize>(markup->size()), nullptr);
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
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

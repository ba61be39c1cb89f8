// SVG pictures: the document is checked first (svg_check.h), then read into the layer's own
// paints (svg_reader.h), so it draws the same wherever the layer runs.
#include <optional>

#include "gui/vg/picture_loader.h"
#include "gui/vg/svg_check.h"
#include "gui/vg/svg_document.h"
#include "gui/vg/svg_reader.h"

namespace tvg::detail {

namespace {

class SvgPicture final : public PictureLoader {
public:
    explicit SvgPicture(std::unique_ptr<SvgDocument> document) : document_(std::move(document)) {}
    float width() const override { return static_cast<float>(document_->width()); }
    float height() const override { return static_cast<float>(document_->height()); }
    const SvgDocument* svg() const override { return document_.get(); }

private:
    std::unique_ptr<SvgDocument> document_;
};

}  // namespace

std::shared_ptr<PictureLoader> loadSvg(const uint8_t* data, size_t size,
                                       const std::string& resourceDir) {
    const std::optional<std::string> markup = checkedSvg(data, size, resourceDir);
    if (!markup) return nullptr;
    std::unique_ptr<SvgDocument> document = readSvg(*markup);
    if (!document) return nullptr;
    return std::make_shared<SvgPicture>(std::move(document));
}

}  // namespace tvg::detail

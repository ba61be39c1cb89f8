// An SVG document read into the layer's own paints, with its natural size. The content is drawn
// in the document's viewport (0, 0, width, height): a picture stretches that box to its own.
#pragma once

namespace tvg {
class Paint;
}

namespace tvg::detail {

class SvgDocument {
public:
    // Takes the root over (a paint that nobody owns).
    SvgDocument(Paint* root, double width, double height);
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    const Paint& root() const { return *root_; }
    // 0 x 0 when the document has no size of its own: its viewport is then the box it is drawn in.
    double width() const { return width_; }
    double height() const { return height_; }

private:
    Paint* root_;
    double width_;
    double height_;
};

}  // namespace tvg::detail

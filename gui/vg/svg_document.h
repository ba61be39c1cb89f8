// A checked SVG document parsed by librsvg, with its natural size. Drawing it is the back end's
// business (librsvg draws through cairo).
#pragma once

typedef struct _RsvgHandle RsvgHandle;

namespace tvg::detail {

class SvgDocument {
public:
    // Takes the handle over.
    SvgDocument(RsvgHandle* handle, double width, double height);
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    RsvgHandle* handle() const { return handle_; }
    // 0 x 0 when the document has no size of its own.
    double width() const { return width_; }
    double height() const { return height_; }

private:
    RsvgHandle* handle_;
    double width_;
    double height_;
};

}  // namespace tvg::detail

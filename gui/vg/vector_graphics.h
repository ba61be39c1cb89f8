// The vector layer of the GUI renderer: a retained scene graph (shapes, scenes, pictures, texts)
// drawn by a software canvas into a caller's 32-bit pixel buffer.
//
// Ownership: a paint added to a scene or a canvas (or given as another paint's clip or mask)
// is owned by it and freed with it. ref()/unref() count further holders; rel() frees a paint
// that nobody holds. Every call returns a Result instead of throwing.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace tvg {

enum class Result {
    Success = 0,
    InvalidArguments,
    InsufficientCondition,
    FailedAllocation,
    MemoryCorruption,
    NonSupport,
    Unknown = 255
};

// Pixel formats of 32-bit pixels. ARGB8888: premultiplied, the word 0xAARRGGBB in native byte
// order. ABGR8888: premultiplied, bytes R, G, B, A in memory. The S variants are straight
// (not premultiplied) alpha.
enum class ColorSpace : uint8_t { ABGR8888 = 0, ARGB8888, ABGR8888S, ARGB8888S, Unknown = 255 };

enum class EngineOption : uint8_t { None = 0, Default = 1 };

enum class MaskMethod : uint8_t { None = 0, Alpha, InvAlpha, Luma, InvLuma };

enum class BlendMethod : uint8_t {
    Normal = 0,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
    Add
};

// Effects applied, in the order added, to a scene's rendered content. Scene::add parameters:
//   ClearAll:     none (removes every effect)
//   GaussianBlur: double sigma, int direction (0 both, 1 horizontal, 2 vertical),
//                 int border (0 duplicate the edge, 1 wrap), int quality 0-100
//   DropShadow:   int r, g, b, a, double angle (degrees clockwise from up), double distance,
//                 double sigma, int quality
//   Fill:         int r, g, b, a
//   Tint:         int black r, g, b, int white r, g, b, double intensity 0-100
//   Tritone:      int shadow r, g, b, midtone r, g, b, highlight r, g, b, int blend 0-255
// Sigma and distance are in the scene's units: they scale with its transform.
enum class SceneEffect : uint8_t { ClearAll = 0, GaussianBlur, DropShadow, Fill, Tint, Tritone };

enum class StrokeCap : uint8_t { Butt = 0, Round, Square };
// Which points a path with crossing or nested outlines covers.
enum class FillRule : uint8_t { NonZero = 0, EvenOdd };
// How a gradient continues past its end points: the end colours, mirrored, or repeated.
enum class FillSpread : uint8_t { Pad = 0, Reflect, Repeat };
enum class StrokeJoin : uint8_t { Miter = 0, Round, Bevel };
enum class TextWrap : uint8_t { None = 0, Word };

// A box of whole target pixels, [x0, x1) x [y0, y1).
struct PixelArea {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Affine transform as a 3x3 matrix: x' = e11 x + e12 y + e13, y' = e21 x + e22 y + e23.
struct Matrix {
    float e11, e12, e13;
    float e21, e22, e23;
    float e31, e32, e33;
};

class Shape;
class Canvas;

namespace detail {
struct PaintState;
struct PaintAccess;
struct FillState;
struct CanvasState;
struct AnimationState;
}  // namespace detail

class Paint {
public:
    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;

    // Replaces the whole transform.
    Result transform(const Matrix& m) noexcept;
    Matrix transform() const noexcept;
    // Sets the translation part (e13, e23) of the transform; the rest stays.
    Result translate(float x, float y) noexcept;
    // The box that holds what the paint draws, under its own transform (its parent's
    // coordinates), antialiased edges included. InsufficientCondition when it draws nothing.
    Result bounds(float* x, float* y, float* w, float* h) const noexcept;

    Result opacity(uint8_t o) noexcept;
    uint8_t opacity() const noexcept;
    Result visible(bool on) noexcept;
    bool visible() const noexcept;

    // The clipper (owned from now on) is drawn in this paint's coordinates; only its path counts.
    // nullptr removes the clip.
    Result clip(Shape* clipper) noexcept;
    // The mask target (owned from now on) is drawn in this paint's coordinates with a method
    // other than None. A null target removes the mask.
    Result mask(Paint* target, MaskMethod method) noexcept;
    Result blend(BlendMethod method) noexcept;

    // A deep copy (children, clip, mask, fills); the copy has no owner.
    Paint* duplicate() const noexcept;
    // The scene that owns this paint, or nullptr.
    Paint* parent() const noexcept;

    uint16_t ref() noexcept;
    // Drops one hold (never the owner's); frees the paint when none is left and free is true.
    uint16_t unref(bool free = true) noexcept;
    uint16_t refCnt() const noexcept;
    // Releases the caller's hold: frees a paint that nobody else holds. A paint held only by its
    // owner is left to the owner.
    static void rel(Paint* paint) noexcept;

protected:
    explicit Paint(std::unique_ptr<detail::PaintState> state) noexcept;
    virtual ~Paint();

private:
    friend struct detail::PaintAccess;
    std::unique_ptr<detail::PaintState> state_;
};

class Fill {
public:
    struct ColorStop {
        float offset;
        uint8_t r, g, b, a;
    };

    virtual ~Fill();
    Fill(const Fill&) = delete;
    Fill& operator=(const Fill&) = delete;

    Result colorStops(const ColorStop* stops, uint32_t count) noexcept;
    // Pad by default.
    Result spread(FillSpread s) noexcept;
    // Maps the gradient's points into the filled shape's coordinates (identity by default).
    Result transform(const Matrix& m) noexcept;
    Fill* duplicate() const noexcept;

protected:
    explicit Fill(std::unique_ptr<detail::FillState> state) noexcept;

private:
    friend struct detail::PaintAccess;
    std::unique_ptr<detail::FillState> state_;
};

// Points in the filled shape's coordinates, mapped by the fill's transform.
class LinearGradient final : public Fill {
public:
    Result linear(float x1, float y1, float x2, float y2) noexcept;
    static LinearGradient* gen() noexcept;

private:
    using Fill::Fill;
};

class RadialGradient final : public Fill {
public:
    Result radial(float cx, float cy, float r, float fx, float fy, float fr) noexcept;
    static RadialGradient* gen() noexcept;

private:
    using Fill::Fill;
};

class Shape final : public Paint {
public:
    // Clears the path; fill and stroke stay.
    Result reset() noexcept;
    Result moveTo(float x, float y) noexcept;
    Result lineTo(float x, float y) noexcept;
    Result cubicTo(float cx1, float cy1, float cx2, float cy2, float x, float y) noexcept;
    Result close() noexcept;
    // Corner radii are clamped to half the side.
    Result appendRect(float x, float y, float w, float h, float rx = 0, float ry = 0) noexcept;
    Result appendCircle(float cx, float cy, float rx, float ry) noexcept;

    Result fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) noexcept;
    // Takes ownership of the gradient.
    Result fill(Fill* gradient) noexcept;
    // NonZero by default.
    Result fill(FillRule rule) noexcept;

    // Defaults: width 0 (no stroke), cap Square, join Bevel, miter limit 4, no dashes.
    Result strokeWidth(float width) noexcept;
    Result strokeFill(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) noexcept;
    // Takes ownership of the gradient, which replaces the stroke colour.
    Result strokeFill(Fill* gradient) noexcept;
    Result strokeCap(StrokeCap cap) noexcept;
    Result strokeJoin(StrokeJoin join) noexcept;
    Result strokeMiterlimit(float limit) noexcept;
    // A null pattern or a count of 0 removes the dashes.
    Result strokeDash(const float* pattern, uint32_t count, float offset = 0) noexcept;

    static Shape* gen() noexcept;

private:
    friend struct detail::PaintAccess;
    using Paint::Paint;
    ~Shape() override = default;
};

class Scene final : public Paint {
public:
    // Adds the paint on top, or just below `at`.
    Result add(Paint* target, Paint* at = nullptr) noexcept;
    // Removes and releases one child, or every child when paint is nullptr.
    Result remove(Paint* paint = nullptr) noexcept;
    const std::list<Paint*>& paints() const noexcept;
    // Adds a scene effect; see SceneEffect for the parameters that follow.
    Result add(SceneEffect effect, ...) noexcept;

    static Scene* gen() noexcept;

private:
    friend struct detail::PaintAccess;
    using Paint::Paint;
    ~Scene() override = default;
};

class Picture final : public Paint {
public:
    // Type hints: "png", "jpg", "svg", "lottie+json"; any other or none tries every format.
    // The data is decoded at once: nothing refers to it afterwards, whatever `copy` says.
    Result load(const char* filename) noexcept;
    Result load(const char* data, uint32_t size, const char* mimeType, const char* rpath = nullptr,
                bool copy = false) noexcept;
    Result load(const uint32_t* data, uint32_t w, uint32_t h, ColorSpace cs,
                bool copy = false) noexcept;
    // Stretches the picture to w x h (each axis on its own).
    Result size(float w, float h) noexcept;
    // The size set, else the natural size.
    Result size(float* w, float* h) const noexcept;

    static Picture* gen() noexcept;

private:
    friend struct detail::PaintAccess;
    using Paint::Paint;
    ~Picture() override = default;
};

class Text final : public Paint {
public:
    Result font(const char* name) noexcept;
    // Points: one point is 96/72 pixels of the text's coordinates.
    Result size(float points) noexcept;
    Result text(const char* utf8) noexcept;
    Result fill(uint8_t r, uint8_t g, uint8_t b) noexcept;
    // The layout box; 0 on an axis means no box on that axis.
    Result layout(float w, float h) noexcept;
    // 0 left/top to 1 right/bottom: within the box on a boxed axis; on an axis without a box,
    // the point of the text's own bounds that sits at the origin.
    Result align(float x, float y) noexcept;
    Result wrap(TextWrap mode) noexcept;
    // Factors of the glyph advances and of the font's line height.
    Result spacing(float letter, float line) noexcept;

    // Registers a TrueType/OpenType font from memory under a name. Without copy the data must
    // stay valid until the engine terminates or the name is registered again.
    static Result load(const char* name, const char* data, uint32_t size,
                       const char* mimeType = "ttf", bool copy = false) noexcept;
    static Text* gen() noexcept;

private:
    friend struct detail::PaintAccess;
    using Paint::Paint;
    ~Text() override = default;
};

// A Lottie animation: its picture (held by the animation; add it to a scene to show it) and
// the frame shown.
class Animation {
public:
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Shows a frame; fractional frames round to the nearest whole frame.
    Result frame(float no) noexcept;
    Picture* picture() const noexcept;
    float totalFrame() const noexcept;
    // Seconds.
    float duration() const noexcept;

    static Animation* gen() noexcept;

private:
    Animation() noexcept;
    std::unique_ptr<detail::AnimationState> state_;
};

class Canvas {
public:
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Adds the paint on top, or just below `at`.
    Result add(Paint* target, Paint* at = nullptr) noexcept;
    // Removes and releases one paint, or every paint when paint is nullptr.
    Result remove(Paint* paint = nullptr) noexcept;
    const std::list<Paint*>& paints() const noexcept;
    Result update() noexcept;
    Result draw(bool clear = false) noexcept;
    // Drawing is synchronous: sync only reports whether a target exists.
    Result sync() noexcept;
    // Where the last draw may have changed the target's pixels: the whole target after a draw
    // of everything (or a failed one), nothing after a clearing draw that found no change.
    const std::vector<PixelArea>& drawnAreas() const noexcept;

protected:
    Canvas() noexcept;
    std::unique_ptr<detail::CanvasState> state_;
};

class SwCanvas final : public Canvas {
public:
    ~SwCanvas() override;
    // stride in pixels; ColorSpace::ARGB8888 or ColorSpace::ABGR8888S.
    Result target(uint32_t* buffer, uint32_t stride, uint32_t w, uint32_t h,
                  ColorSpace cs) noexcept;
    // nullptr until Initializer::init has been called.
    static SwCanvas* gen(EngineOption option = EngineOption::Default) noexcept;

private:
    SwCanvas() noexcept;
};

// The engine is counted: the first init starts it, the last term stops it (and drops the fonts).
class Initializer final {
public:
    static Result init(uint32_t threads = 0) noexcept;
    static Result term() noexcept;
};

}  // namespace tvg

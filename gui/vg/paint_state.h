// The scene graph's data: what each paint holds, who owns it, and how it is copied. The
// rasteriser reads it; only the public classes change it.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gui/vg/path.h"
#include "gui/vg/scene_effects.h"
#include "gui/vg/text_layout.h"
#include "gui/vg/vector_graphics.h"

namespace tvg::detail {

class PictureLoader;
// A back end's drawing of a picture kept for the next draw (the cairo back end's own type).
struct DrawnPicture;

enum class PaintType : uint8_t { Shape, Scene, Picture, Text };

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct FillState {
    enum class Kind : uint8_t { Linear, Radial };
    Kind kind = Kind::Linear;
    std::vector<Fill::ColorStop> stops;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;                 // linear
    float cx = 0, cy = 0, r = 0, fx = 0, fy = 0, fr = 0;  // radial
    FillSpread spread = FillSpread::Pad;
    Matrix transform = identityMatrix();
};

struct PaintState {
    virtual ~PaintState();
    virtual PaintType type() const = 0;
    // A copy of the type's own content (children copied deep); the common fields are copied by
    // Paint::duplicate.
    virtual std::unique_ptr<PaintState> copyContent() const = 0;

    Matrix transform = identityMatrix();
    uint8_t opacity = 255;
    bool visible = true;
    BlendMethod blend = BlendMethod::Normal;
    Paint* clipper = nullptr;  // held (one reference)
    Paint* mask = nullptr;     // held (one reference)
    MaskMethod maskMethod = MaskMethod::None;

    // Ownership: the scene, canvas or paint (as clip or mask) that holds this paint, and the
    // number of holders including it.
    const void* owner = nullptr;
    Paint* ownerPaint = nullptr;  // the owner when it is a paint
    bool isChild = false;         // the owner is a scene holding this paint as a child
    uint16_t refs = 0;

    // What the canvas redraws (damage.h): whether this paint changed since the last draw, whether
    // a paint inside it (a child, its clip or its mask) did, and its device bounds at that draw.
    bool changed = true;
    bool innerChanged = false;
    Box drawn;
};

// Marks the paint as changed and every paint that holds it as holding a change.
void markChanged(PaintState& state);
// Marks every paint that holds this one as holding a change.
void markHoldersChanged(const PaintState& state);

struct Stroke {
    float width = 0;
    Rgba8 colour;
    StrokeCap cap = StrokeCap::Square;
    StrokeJoin join = StrokeJoin::Bevel;
    float miterLimit = 4;
    std::vector<float> dashes;
    float dashOffset = 0;
};

struct ShapeState final : PaintState {
    PaintType type() const override { return PaintType::Shape; }
    std::unique_ptr<PaintState> copyContent() const override;

    Path path;
    Rgba8 colour;                    // the solid fill; transparent when none was set
    std::unique_ptr<Fill> gradient;  // replaces the solid fill when set
    FillRule rule = FillRule::NonZero;
    Stroke stroke;
    std::unique_ptr<Fill> strokeGradient;  // replaces the stroke colour when set

    bool filled() const { return gradient || colour.a > 0; }
    bool stroked() const { return stroke.width > 0 && (strokeGradient || stroke.colour.a > 0); }
};

struct SceneState final : PaintState {
    ~SceneState() override;
    PaintType type() const override { return PaintType::Scene; }
    std::unique_ptr<PaintState> copyContent() const override;

    std::list<Paint*> children;  // each held (one reference), bottom to top
    std::vector<EffectSpec> effects;
    Box removed;  // device bounds of the children removed since the last draw
};

struct PictureState final : PaintState {
    PaintType type() const override { return PaintType::Picture; }
    std::unique_ptr<PaintState> copyContent() const override;

    std::shared_ptr<PictureLoader> loader;
    bool sized = false;  // size(w, h) was called
    float width = 0, height = 0;
    uint32_t frame = 0;
    // The last drawing of a still vector picture, for the back end; not copied.
    mutable std::shared_ptr<DrawnPicture> drawing;

    // The size drawn: the size set, else the natural size.
    void drawnSize(float& w, float& h) const;
};

struct TextState final : PaintState {
    PaintType type() const override { return PaintType::Text; }
    std::unique_ptr<PaintState> copyContent() const override;

    std::shared_ptr<const FontFace> font;
    TextStyle style;
    Rgba8 colour{0, 0, 0, 255};

    // The layout for the current font and style, made when first asked for.
    const TextLayout& layout() const;
    void invalidate() { layoutValid_ = false; }

private:
    mutable TextLayout layout_;
    mutable bool layoutValid_ = false;
};

// The bridge between the public classes and their state.
struct PaintAccess {
    static PaintState& state(Paint& p) { return *p.state_; }
    static const PaintState& state(const Paint& p) { return *p.state_; }
    template <typename T>
    static T& as(Paint& p) {
        return static_cast<T&>(*p.state_);
    }
    template <typename T>
    static const T& as(const Paint& p) {
        return static_cast<const T&>(*p.state_);
    }
    static FillState& state(Fill& f) { return *f.state_; }
    static const FillState& state(const Fill& f) { return *f.state_; }
    // A paint of the state's type around the state.
    static Paint* make(std::unique_ptr<PaintState> state);
    // Takes `child` into `owner` (a canvas, or ownerPaint: a scene for a child, any paint for a
    // clip or mask); fails when someone owns it already or when it would hold itself.
    static Result adopt(Paint* child, const void* owner, Paint* ownerPaint, bool isChild);
    // Gives up the owner's hold on `child`, freeing it when nobody else holds it.
    static void release(Paint* child);
};

}  // namespace tvg::detail

// Vector layer: a full redraw of a plug-in sized GUI (664 x 388 design units) with 40 shapes
// (eight knobs of track, value arc and pointer, eight gradient panels, eight outlined dots),
// 10 texts and one blurred panel, at 1x and 2x, into premultiplied ARGB8888 words (space 0)
// and into straight-alpha RGBA bytes, ABGR8888S (space 1, what the studio shows). A frame at
// 60 Hz has 16.7 ms. Also: the longest dashed stroke the layer still cuts into dashes, and SVG
// pictures read and drawn by our reader against librsvg (below; bench_vg_librsvg has the
// effect's redraw with librsvg drawing its SVG pictures).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "bench/effect_redraw.h"
#include "gui/vg/straight_alpha.h"
#include "gui/vg/svg_check.h"
#include "gui/vg/vector_graphics.h"

namespace {

constexpr float kWidth = 664;
constexpr float kHeight = 388;

// A clockwise arc of cubic segments, angles in degrees from 12 o'clock.
void appendArc(tvg::Shape* s, float cx, float cy, float r, float a0, float a1) {
    const int segments = static_cast<int>(std::ceil(std::fabs(a1 - a0) / 90));
    const float step = (a1 - a0) / segments;
    const float rad = std::numbers::pi_v<float> / 180;
    auto at = [&](float a, float& x, float& y) {
        x = cx + r * std::cos((a - 90) * rad);
        y = cy + r * std::sin((a - 90) * rad);
    };
    float x, y;
    at(a0, x, y);
    s->moveTo(x, y);
    const float t = 4.0f / 3.0f * std::tan(step * rad / 4);
    for (int i = 0; i < segments; ++i) {
        const float s0 = (a0 + i * step - 90) * rad, e0 = (a0 + (i + 1) * step - 90) * rad;
        float x0, y0, x3, y3;
        at(a0 + i * step, x0, y0);
        at(a0 + (i + 1) * step, x3, y3);
        s->cubicTo(x0 - t * r * std::sin(s0), y0 + t * r * std::cos(s0), x3 + t * r * std::sin(e0),
                   y3 - t * r * std::cos(e0), x3, y3);
    }
}

tvg::Shape* strokedArc(float cx, float cy, float r, float a0, float a1, uint8_t g) {
    tvg::Shape* s = tvg::Shape::gen();
    appendArc(s, cx, cy, r, a0, a1);
    s->strokeWidth(4);
    s->strokeFill(168, g, 247);
    s->strokeCap(tvg::StrokeCap::Round);
    return s;
}

tvg::Scene* buildScene() {
    tvg::Scene* root = tvg::Scene::gen();
    tvg::Shape* background = tvg::Shape::gen();
    background->appendRect(0, 0, kWidth, kHeight);
    background->fill(0x12, 0x12, 0x16);
    root->add(background);

    // The blurred panel: a glow behind the knob row.
    tvg::Scene* glow = tvg::Scene::gen();
    tvg::Shape* glowShape = tvg::Shape::gen();
    glowShape->appendRect(40, 40, 584, 150, 20, 20);
    glowShape->fill(120, 60, 220, 160);
    glow->add(glowShape);
    glow->add(tvg::SceneEffect::GaussianBlur, 8.0, 0, 0, 75);
    root->add(glow);

    for (int i = 0; i < 8; ++i) {
        const float x = 20 + i * 80.0f;
        tvg::Shape* panel = tvg::Shape::gen();
        panel->appendRect(x, 220, 70, 140, 8, 8);
        tvg::LinearGradient* g = tvg::LinearGradient::gen();
        g->linear(x, 220, x, 360);
        const tvg::Fill::ColorStop stops[] = {{0, 0x2a, 0x2d, 0x33, 255},
                                              {1, 0x18, 0x18, 0x1c, 255}};
        g->colorStops(stops, 2);
        panel->fill(g);
        root->add(panel);

        const float cx = x + 35, cy = 115;
        root->add(strokedArc(cx, cy, 28, -135, 135, 0x37));
        root->add(strokedArc(cx, cy, 28, -135, -135 + 34.0f * (i + 1), 0x55));
        tvg::Shape* pointer = tvg::Shape::gen();
        const float a = (-135 + 34.0f * (i + 1) - 90) * std::numbers::pi_v<float> / 180;
        pointer->moveTo(cx + 6 * std::cos(a), cy + 6 * std::sin(a));
        pointer->lineTo(cx + 20 * std::cos(a), cy + 20 * std::sin(a));
        pointer->strokeWidth(3);
        pointer->strokeFill(0xec, 0xed, 0xef);
        pointer->strokeCap(tvg::StrokeCap::Round);
        root->add(pointer);

        tvg::Shape* dot = tvg::Shape::gen();
        dot->appendCircle(cx, 330, 8, 8);
        dot->fill(0x7c, 0x3a, 0xed);
        dot->strokeWidth(2);
        dot->strokeFill(255, 255, 255);
        root->add(dot);
    }

    const char* labels[] = {"Drive",   "Tone",  "Mix",       "Attack",
                            "Release", "Ratio", "Threshold", "Output"};
    for (int i = 0; i < 8; ++i) {
        tvg::Text* t = tvg::Text::gen();
        t->font("sans");
        t->size(10);
        t->text(labels[i]);
        t->fill(0xe6, 0xe6, 0xee);
        t->layout(70, 20);
        t->align(0.5f, 0.5f);
        t->translate(20 + i * 80.0f, 160);
        root->add(t);
    }
    for (int i = 0; i < 2; ++i) {
        tvg::Text* t = tvg::Text::gen();
        t->font("sans");
        t->size(i == 0 ? 18 : 12);
        t->text(i == 0 ? "Orvane Bench Saturator" : "Preset: Warm Tape *");
        t->fill(255, 255, 255);
        t->translate(i == 0 ? 20 : 460, 12);
        root->add(t);
    }
    return root;
}

// The font the texts use; false (and the benchmark skipped) when it is missing.
bool loadFont(benchmark::State& state) {
    static const std::string font = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    if (tvg::Text::load("sans", font.data(), font.size()) == tvg::Result::Success) return true;
    state.SkipWithError("DejaVu Sans (fonts-dejavu-core) is missing");
    return false;
}

// A canvas drawing the benchmark scene at a scale into its own pixels.
struct SceneCanvas {
    SceneCanvas(int scale, tvg::ColorSpace space)
        : w(static_cast<uint32_t>(kWidth * scale)),
          h(static_cast<uint32_t>(kHeight * scale)),
          pixels(static_cast<size_t>(w) * h),
          canvas(tvg::SwCanvas::gen()) {
        canvas->target(pixels.data(), w, w, h, space);
        tvg::Scene* scene = buildScene();
        scene->transform(
            {static_cast<float>(scale), 0, 0, 0, static_cast<float>(scale), 0, 0, 0, 1});
        canvas->add(scene);
    }
    void draw() {
        canvas->update();
        canvas->draw(true);
        canvas->sync();
        benchmark::DoNotOptimize(pixels.data());
    }

    uint32_t w, h;
    std::vector<uint32_t> pixels;
    std::unique_ptr<tvg::SwCanvas> canvas;
};

void BM_VectorFullRedraw(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const tvg::ColorSpace space =
        state.range(1) == 0 ? tvg::ColorSpace::ARGB8888 : tvg::ColorSpace::ABGR8888S;
    tvg::Initializer::init(0);
    if (loadFont(state)) {
        SceneCanvas sc(scale, space);
        for (auto _ : state) sc.draw();
    }
    tvg::Initializer::term();
}
BENCHMARK(BM_VectorFullRedraw)
    ->ArgNames({"scale", "space"})
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Both colour spaces frame by frame, in turn, so that a machine busy with other work slows both
// alike: the counters give each one's mean frame and the ratio ABGR8888S / ARGB8888.
void BM_StraightOverPremultiplied(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    tvg::Initializer::init(0);
    if (loadFont(state)) {
        SceneCanvas premultiplied(scale, tvg::ColorSpace::ARGB8888);
        SceneCanvas straight(scale, tvg::ColorSpace::ABGR8888S);
        double argb = 0, abgrs = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            premultiplied.draw();
            const auto t1 = std::chrono::steady_clock::now();
            straight.draw();
            const auto t2 = std::chrono::steady_clock::now();
            argb += std::chrono::duration<double, std::milli>(t1 - t0).count();
            abgrs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        }
        const auto n = static_cast<double>(state.iterations());
        state.counters["argb_ms"] = argb / n;
        state.counters["abgrs_ms"] = abgrs / n;
        state.counters["ratio"] = abgrs / argb;
    }
    tvg::Initializer::term();
}
BENCHMARK(BM_StraightOverPremultiplied)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// The pass that turns a drawn 2x frame (1328 x 776, opaque but for its antialiased edges) into
// straight-alpha bytes: what an ABGR8888S frame costs beyond an ARGB8888 one when cleared.
void BM_StraightAlphaPass(benchmark::State& state) {
    std::vector<uint32_t> frame(1328 * 776, 0xff121216u);
    for (size_t i = 0; i < frame.size(); i += 97) frame[i] = 0x80402010u;
    std::vector<uint32_t> pixels(frame.size());
    for (auto _ : state) {
        state.PauseTiming();
        pixels = frame;
        state.ResumeTiming();
        tvg::detail::unpremultiplyRow(pixels.data(), pixels.size());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_StraightAlphaPass)->Unit(benchmark::kMillisecond);

// A 10000-unit line with dashes of 0.5 and gaps of 0.5: 10000 dashes, the most a stroke is cut
// into before it is drawn as a thinned solid line instead.
void BM_DashedStrokeAtTheLimit(benchmark::State& state) {
    tvg::Initializer::init(0);
    {
        std::vector<uint32_t> pixels(664 * 388);
        std::unique_ptr<tvg::SwCanvas> canvas(tvg::SwCanvas::gen());
        canvas->target(pixels.data(), 664, 664, 388, tvg::ColorSpace::ARGB8888);
        tvg::Shape* line = tvg::Shape::gen();
        line->moveTo(0, 100);
        line->lineTo(10000, 100);
        const float dashes[] = {0.5f, 0.5f};
        line->strokeDash(dashes, 2);
        line->strokeWidth(2);
        line->strokeFill(255, 255, 255);
        canvas->add(line);
        for (auto _ : state) {
            canvas->draw(true);
            canvas->sync();
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    tvg::Initializer::term();
}
BENCHMARK(BM_DashedStrokeAtTheLimit)->Unit(benchmark::kMillisecond);

}  // namespace

// SVG pictures: our reader (check, parse, build the layer's paints) against the librsvg path that
// it replaced (the same check, then librsvg's parse), for the examples' SVGs and a 200 KB designer
// file; then drawing the dial at twice its size both ways; then a full redraw of examples/effect at
// 2x (the two sizes alternate so that every frame is drawn whole).
namespace svgbench {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A designer's export: 120 groups of panels with gradients, clip paths, strokes and CSS classes.
std::string designerSvg() {
    std::string s =
        "<svg xmlns='http://www.w3.org/2000/svg' width='960' height='640' viewBox='0 0 960 640'>"
        "<style>.panel{stroke:#3f434c;stroke-width:1.5}.accent{fill:#22d3ee}"
        ".dim{opacity:.6}</style><defs>";
    for (int i = 0; i < 40; ++i) {
        s += "<linearGradient id='g" + std::to_string(i) +
             "' x1='0' y1='0' x2='0' y2='1'>"
             "<stop offset='0' stop-color='#2a2d33'/><stop offset='.5' stop-color='#1f2127'/>"
             "<stop offset='1' stop-color='#18181c'/></linearGradient>";
        s += "<clipPath id='c" + std::to_string(i) +
             "'><rect x='2' y='2' width='60' height='60' "
             "rx='8'/></clipPath>";
    }
    s += "</defs>";
    for (int i = 0; i < 120; ++i) {
        const int x = (i % 15) * 64, y = (i / 15) * 80;
        const std::string id = std::to_string(i % 40);
        s += "<g transform='translate(" + std::to_string(x) + " " + std::to_string(y) + ")'>";
        s += "<rect class='panel' width='64' height='64' rx='10' fill='url(#g" + id + ")'/>";
        s += "<g clip-path='url(#c" + id + ")'>";
        for (int k = 0; k < 6; ++k) {
            s += "<path class='accent dim' d='M" + std::to_string(4 + k * 9) +
                 " 60c4-12 8-18 12-30s6-10 10-14 8 8 10 20l2 24z'/>";
        }
        s += "</g><circle cx='32' cy='32' r='18' fill='none' stroke='#e2e8f0' stroke-width='3' "
             "stroke-dasharray='4 2' stroke-linecap='round'/>"
             "<path d='M32 32L32 16' stroke='#fb7185' stroke-width='2.5' stroke-linecap='round'/>"
             "<polygon points='20,70 44,70 32,78' fill='#a855f7'/></g>";
    }
    return s + "</svg>";
}

const std::string& document(int which) {
    static const std::string dial = readFile(ORVANE_EXAMPLES_DIR "/effect/assets/dial.svg");
    static const std::string logo = readFile(ORVANE_EXAMPLES_DIR "/effect/assets/logo.svg");
    static const std::string designer = designerSvg();
    return which == 0 ? dial : which == 1 ? logo : designer;
}

void label(benchmark::State& state) {
    const char* const names[] = {"dial.svg", "logo.svg", "designer 200 KB"};
    state.SetLabel(names[state.range(0)]);
}

void BM_SvgReadOurs(benchmark::State& state) {
    tvg::Initializer::init(0);
    const std::string& svg = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tvg::Picture* picture = tvg::Picture::gen();
        if (picture->load(svg.data(), static_cast<uint32_t>(svg.size()), "svg") !=
            tvg::Result::Success)
            state.SkipWithError("the reader refused the document");
        tvg::Paint::rel(picture);
    }
    label(state);
    tvg::Initializer::term();
}
BENCHMARK(BM_SvgReadOurs)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SvgReadLibrsvg(benchmark::State& state) {
    const std::string& svg = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::optional<std::string> markup =
            tvg::detail::checkedSvg(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), "");
        if (!markup) state.SkipWithError("the check refused the document");
        RsvgHandle* handle = rsvg_handle_new_from_data(
            reinterpret_cast<const guint8*>(markup->data()), markup->size(), nullptr);
        if (!handle) state.SkipWithError("librsvg refused the document");
        g_object_unref(handle);
    }
    label(state);
}
BENCHMARK(BM_SvgReadLibrsvg)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SvgDrawOurs(benchmark::State& state) {
    tvg::Initializer::init(0);
    {
        const std::string& svg = document(static_cast<int>(state.range(0)));
        tvg::Picture* picture = tvg::Picture::gen();
        picture->load(svg.data(), static_cast<uint32_t>(svg.size()), "svg");
        float w = 0, h = 0;
        picture->size(&w, &h);
        const auto pw = static_cast<uint32_t>(w * 2), ph = static_cast<uint32_t>(h * 2);
        std::vector<uint32_t> pixels(static_cast<size_t>(pw) * ph);
        std::unique_ptr<tvg::SwCanvas> canvas(tvg::SwCanvas::gen());
        canvas->target(pixels.data(), pw, pw, ph, tvg::ColorSpace::ARGB8888);
        picture->transform({2, 0, 0, 0, 2, 0, 0, 0, 1});
        canvas->add(picture);
        int frame = 0;
        for (auto _ : state) {
            // A scale that alternates by a hair: the canvas draws the picture anew every time.
            const float s = (++frame % 2) ? 2.0f : 1.999f;
            picture->transform({s, 0, 0, 0, s, 0, 0, 0, 1});
            canvas->update();
            canvas->draw(true);
            canvas->sync();
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    label(state);
    tvg::Initializer::term();
}
BENCHMARK(BM_SvgDrawOurs)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SvgDrawLibrsvg(benchmark::State& state) {
    const std::string& svg = document(static_cast<int>(state.range(0)));
    const std::optional<std::string> markup =
        tvg::detail::checkedSvg(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), "");
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(markup->data()),
                                                   markup->size(), nullptr);
    gdouble w = 0, h = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h);
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(w * 2), static_cast<int>(h * 2));
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, 2, 2);
        const RsvgRectangle viewport{0, 0, w, h};
        rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    label(state);
}
BENCHMARK(BM_SvgDrawLibrsvg)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_EffectRedraw2x(benchmark::State& state) { orvane::bench::effectRedraw2x(state); }
BENCHMARK(BM_EffectRedraw2x)->Unit(benchmark::kMillisecond);

}  // namespace svgbench

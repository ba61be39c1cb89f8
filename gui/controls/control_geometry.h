// Geometry shared by the controls that draw a value: points on a circle measured in degrees
// clockwise from 12 o'clock, arcs as cubic Bézier segments, and the step a normalised value
// picks out of a row of frames or states.
#pragma once

#include <algorithm>
#include <cmath>

namespace orvane::gui {

struct Point {
    float x = 0, y = 0;
};

// The point at `angle` degrees (clockwise from straight up) and distance r from (cx, cy).
inline Point pointAt(float cx, float cy, float r, float angle) {
    const float a = (angle - 90) * 3.1415927f / 180;
    return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

// Traces the arc from angle a0 to a1 (degrees; a1 < a0 runs counter-clockwise) as one cubic
// segment per started 90 degrees: moveTo(start), then cubicTo(c1, c2, end) per segment. A sweep
// under 0.01 degrees traces nothing, so an empty value arc draws no round-cap dot.
template <class MoveTo, class CubicTo>
void traceArc(float cx, float cy, float r, float a0, float a1, MoveTo moveTo, CubicTo cubicTo) {
    const float sweep = a1 - a0;
    if (!(std::fabs(sweep) >= 0.01f)) return;
    if (!std::isfinite(sweep)) return;
    // Sweeps of many turns are cut into at most kMaxArcSegments segments.
    constexpr float kMaxArcSegments = 1024;
    const int k =
        static_cast<int>(std::clamp(std::ceil(std::fabs(sweep) / 90), 1.0f, kMaxArcSegments));
    const float step = sweep / static_cast<float>(k);
    const float rad = 3.1415927f / 180;
    const float t = 4.0f / 3.0f * std::tan(step * rad / 4);
    moveTo(pointAt(cx, cy, r, a0));
    for (int i = 0; i < k; ++i) {
        const float s = a0 + static_cast<float>(i) * step, e = s + step;
        const float sr = (s - 90) * rad, er = (e - 90) * rad;
        const Point p0 = pointAt(cx, cy, r, s), p3 = pointAt(cx, cy, r, e);
        cubicTo(Point{p0.x - t * r * std::sin(sr), p0.y + t * r * std::cos(sr)},
                Point{p3.x + t * r * std::sin(er), p3.y - t * r * std::cos(er)}, p3);
    }
}

// The index that a normalised value picks among `count` steps: (count - 1) n rounded to the
// nearest (halves away from zero), kept within 0 .. count - 1.
inline int stepIndex(int count, float n) {
    if (count <= 1 || std::isnan(n)) return 0;
    const long index = std::lround(static_cast<double>(count - 1) * n);
    return static_cast<int>(std::clamp<long>(index, 0, count - 1));
}

}  // namespace orvane::gui

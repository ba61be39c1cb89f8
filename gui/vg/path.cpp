/*
 * Stores outlines as a list of commands beside a list of points, which readers walk together,
 * taking as many points as each command needs. The boxes gather points into bounds, and the matrix
 * functions place them. Points are mapped by a matrix's first two rows alone.
 */
#include "gui/vg/path.h"

#include <algorithm>
#include <cmath>

namespace tvg::detail {

namespace {

// Control distance of a cubic quarter circle of radius 1: 4/3 (sqrt 2 - 1).
constexpr float kQuarterArc = 0.5522847498f;

}  // namespace

void Box::add(float x, float y) {
    // An empty box takes the point as it is; merging would pull in its placeholder corners. A
    // single point gives a box of zero size that isn't empty.
    if (empty()) {
        x0 = x1 = x;
        y0 = y1 = y;
        return;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
}

void Box::add(const Box& other) {
    if (other.empty()) return;
    add(other.x0, other.y0);
    add(other.x1, other.y1);
}

// Boxes that don't meet come out empty: 0 to 10 with 20 to 30 gives x0 20 and x1 10.
void Box::intersect(const Box& other) {
    x0 = std::max(x0, other.x0);
    y0 = std::max(y0, other.y0);
    x1 = std::min(x1, other.x1);
    y1 = std::min(y1, other.y1);
}

void Box::expand(float by) {
    // Growing the default 0 to -1 box by 1 would make it -1 to 0, no longer empty.
    if (empty()) return;
    x0 -= by;
    y0 -= by;
    x1 += by;
    y1 += by;
}

void Path::clear() {
    commands.clear();
    points.clear();
}

void Path::moveTo(float x, float y) {
    commands.push_back(PathCommand::MoveTo);
    points.push_back({x, y});
}

void Path::lineTo(float x, float y) {
    commands.push_back(PathCommand::LineTo);
    points.push_back({x, y});
}

void Path::cubicTo(float cx1, float cy1, float cx2, float cy2, float x, float y) {
    commands.push_back(PathCommand::CubicTo);
    points.push_back({cx1, cy1});
    points.push_back({cx2, cy2});
    points.push_back({x, y});
}

void Path::close() { commands.push_back(PathCommand::Close); }

void Path::appendRect(float x, float y, float w, float h, float rx, float ry) {
    // With w 10, a radius of 8 becomes 5. If either radius ends up 0, the corners are square.
    rx = std::clamp(rx, 0.0f, std::fabs(w) * 0.5f);
    ry = std::clamp(ry, 0.0f, std::fabs(h) * 0.5f);
    if (rx <= 0 || ry <= 0) {
        moveTo(x, y);
        lineTo(x + w, y);
        lineTo(x + w, y + h);
        lineTo(x, y + h);
        close();
        return;
    }
    const float kx = rx * kQuarterArc;
    const float ky = ry * kQuarterArc;
    const float r = x + w;
    const float b = y + h;
    moveTo(x + rx, y);
    lineTo(r - rx, y);
    // Controls lie on the edges, kx or ky beyond the tangent points. For x 0, w 100 and rx 10, the
    // arc leaves the top edge at 90 with its first control near 95.52.
    cubicTo(r - rx + kx, y, r, y + ry - ky, r, y + ry);
    lineTo(r, b - ry);
    cubicTo(r, b - ry + ky, r - rx + kx, b, r - rx, b);
    lineTo(x + rx, b);
    cubicTo(x + rx - kx, b, x, b - ry + ky, x, b - ry);
    lineTo(x, y + ry);
    cubicTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
    close();
}

void Path::appendEllipse(float cx, float cy, float rx, float ry) {
    const float kx = rx * kQuarterArc;
    const float ky = ry * kQuarterArc;
    moveTo(cx, cy - ry);
    cubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    cubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    // The last arc ends at the starting point, so close adds no length.
    cubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    close();
}

// A cubic stays within the hull of its control points, also after mapping, so the box can be too
// large for a curve but doesn't cut it. A path without points gives an empty box.
Box Path::bounds(const Matrix& m) const {
    Box box;
    for (const Point& p : points) {
        const Point q = apply(m, p);
        box.add(q.x, q.y);
    }
    return box;
}

// Relies on points matching the commands, as p isn't checked against the list's end. A 10 by 20
// rectangle gives 10 + 20 + 10 from its lines and 20 from Close, 60 in all.
double Path::polygonLength() const {
    double length = 0;
    Point start, at;
    size_t p = 0;
    auto to = [&](Point q) {
        length += std::hypot(double{q.x} - at.x, double{q.y} - at.y);
        at = q;
    };
    for (PathCommand command : commands) {
        switch (command) {
            case PathCommand::MoveTo:
                start = at = points[p++];
                break;
            case PathCommand::LineTo:
                to(points[p++]);
                break;
            case PathCommand::CubicTo:
                for (int k = 0; k < 3; ++k) to(points[p++]);
                break;
            case PathCommand::Close:
                // This also moves the current point back to the start, from where a following line
                // is measured.
                to(start);
                break;
        }
    }
    return length;
}

Matrix identityMatrix() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Order matters: with a scaling by 2 and b moving by 5 in x, e13 is 10, as the move is scaled too.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    r.e11 = a.e11 * b.e11 + a.e12 * b.e21 + a.e13 * b.e31;
    r.e12 = a.e11 * b.e12 + a.e12 * b.e22 + a.e13 * b.e32;
    r.e13 = a.e11 * b.e13 + a.e12 * b.e23 + a.e13 * b.e33;
    r.e21 = a.e21 * b.e11 + a.e22 * b.e21 + a.e23 * b.e31;
    r.e22 = a.e21 * b.e12 + a.e22 * b.e22 + a.e23 * b.e32;
    r.e23 = a.e21 * b.e13 + a.e22 * b.e23 + a.e23 * b.e33;
    r.e31 = a.e31 * b.e11 + a.e32 * b.e21 + a.e33 * b.e31;
    r.e32 = a.e31 * b.e12 + a.e32 * b.e22 + a.e33 * b.e32;
    r.e33 = a.e31 * b.e13 + a.e32 * b.e23 + a.e33 * b.e33;
    return r;
}

Point apply(const Matrix& m, Point p) {
    return {m.e11 * p.x + m.e12 * p.y + m.e13, m.e21 * p.x + m.e22 * p.y + m.e23};
}

bool isFinite(const Matrix& m) {
    // The third row isn't checked, as apply doesn't read it.
    for (float v : {m.e11, m.e12, m.e13, m.e21, m.e22, m.e23})
        if (!std::isfinite(v)) return false;
    return true;
}

bool isDegenerate(const Matrix& m) {
    // The determinant is the area factor: a uniform scale of 0.001 gives 1e-6 and passes, 1e-7
    // gives 1e-14 and is rejected.
    return !isFinite(m) || std::fabs(m.e11 * m.e22 - m.e12 * m.e21) < 1e-12f;
}

// Rotation doesn't alter it, but the second row is ignored: scales of 2 in x and 5 in y give 2.
float rowScale(const Matrix& m) { return std::sqrt(m.e11 * m.e11 + m.e12 * m.e12); }

float maxScale(const Matrix& m) {
    // The Frobenius norm: never below the largest stretch, at most sqrt 2 above it.
    return std::sqrt(m.e11 * m.e11 + m.e12 * m.e12 + m.e21 * m.e21 + m.e22 * m.e22);
}

}  // namespace tvg::detail

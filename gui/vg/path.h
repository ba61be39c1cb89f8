// Path geometry of shapes, clips and glyph outlines: move, line, cubic and close commands.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/vg/vector_graphics.h"

namespace tvg::detail {

struct Point {
    float x = 0;
    float y = 0;
};

// An axis-aligned box; empty when x1 < x0 or y1 < y0.
struct Box {
    float x0 = 0, y0 = 0, x1 = -1, y1 = -1;

    bool empty() const { return x1 < x0 || y1 < y0; }
    void add(float x, float y);
    void add(const Box& other);
    void intersect(const Box& other);
    void expand(float by);
};

enum class PathCommand : uint8_t { MoveTo, LineTo, CubicTo, Close };

// Points per command: MoveTo 1, LineTo 1, CubicTo 3 (two controls, then the end), Close 0.
struct Path {
    std::vector<PathCommand> commands;
    std::vector<Point> points;

    bool empty() const { return commands.empty(); }
    void clear();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void cubicTo(float cx1, float cy1, float cx2, float cy2, float x, float y);
    void close();
    // Clockwise rounded rectangle; radii clamped to half the side.
    void appendRect(float x, float y, float w, float h, float rx, float ry);
    // Clockwise ellipse of four cubic arcs, starting at its top.
    void appendEllipse(float cx, float cy, float rx, float ry);
    // Bounds of the points (control points included) mapped through m.
    Box bounds(const Matrix& m) const;
    // Length of the control polygon, closing segments included: never less than the length of
    // the path itself.
    double polygonLength() const;
};

Matrix identityMatrix();
// a then b: the matrix that applies b first, then a (a * b).
Matrix multiply(const Matrix& a, const Matrix& b);
Point apply(const Matrix& m, Point p);
bool isFinite(const Matrix& m);
// True when the matrix maps areas to (nearly) nothing and can't be drawn or inverted.
bool isDegenerate(const Matrix& m);
// Length of the first row: the scale that scene effects use.
float rowScale(const Matrix& m);
// At least the largest stretch of a unit length: bounds grow by this for stroke widths.
float maxScale(const Matrix& m);

}  // namespace tvg::detail

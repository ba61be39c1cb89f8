// Interpolation between stored samples.
#pragma once

namespace orvane::dsp {

// 4-point Catmull-Rom spline through ym1, y0, y1, y2 (equally spaced), evaluated at
// t in [0, 1] between y0 (t = 0) and y1 (t = 1). T may be a vector of S lanes
// (each lane interpolated as the scalar form would).
template <typename T, typename S = T>
inline T catmullRom(T ym1, T y0, T y1, T y2, T t) {
    return y0 + t * (S(0.5) * (y1 - ym1) + t * ((ym1 - S(2.5) * y0 + S(2) * y1 - S(0.5) * y2) +
                                                t * (S(0.5) * (y2 - ym1) + S(1.5) * (y0 - y1))));
}

}  // namespace orvane::dsp

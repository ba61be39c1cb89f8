// Parameter values as the studio writes them to the plug-ins: the shortest
// decimal text that reads back as the same double, never in exponent form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane_studio::remote {

// Room for the longest fixed text of a double: the smallest subnormal has
// 324 digits after "0.", the largest finite value 309 digits.
inline constexpr std::size_t kValueTextCapacity = 330;

// "0.5", "1", "-0", "0.0000001", "1000000000000000000000"; "NaN" for either
// sign of not-a-number, "inf" and "-inf" for the infinities.
std::string value_text(double value);

// "set " + id + " " + value text + "\n": one move for the plug-ins.
std::string set_line(std::string_view id, double value);

}  // namespace orvane_studio::remote

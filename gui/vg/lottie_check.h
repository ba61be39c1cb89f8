// A Lottie document is checked before rlottie sees it: rlottie has no limits of its own and
// aborts the process when it runs out of memory. Refused, each with a message saying why:
// sizes, frame rates and frame counts out of range, too many layers (precompositions expanded),
// repeaters that copy too often (nested ones multiplied), shape geometry far out of range, dash
// patterns too fine for the picture and its shapes, and image assets that are damaged, too large,
// or not readable under the resource-file rule. Accepted documents come back with every image
// inlined as a plain PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace tvg::detail {

constexpr double kMaxLottieFrames = 100000;
constexpr double kMaxLottieFrameRate = 240;
constexpr double kMaxLottieLayers = 2000;   // with precompositions expanded
constexpr double kMaxLottieRepeats = 1000;  // copies of one shape, nested repeaters multiplied
// Shape geometry beyond this is refused.
constexpr double kMaxLottieCoordinate = 1e6;
// The shortest dash period, as a fraction of the larger of the picture's side and its largest
// shape coordinate, times the copies repeaters make of the stroke: a stroke around the largest
// shape is cut into at most a few thousand dashes.
constexpr double kMinLottieDashFraction = 1.0 / 1000;

struct LottieRefusal {
    std::string reason;
};

// The document to hand to rlottie, or why it is refused.
std::variant<std::string, LottieRefusal> checkedLottie(const uint8_t* data, size_t size,
                                                       const std::string& resourceDir);

}  // namespace tvg::detail

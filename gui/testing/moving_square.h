// A Lottie animation for tests of playback: 100 x 100, one second at 30
// frames, a red 30 x 30 square whose centre moves from (20, 50) to (80, 50).
#pragma once

namespace orvane::gui::testing {

inline constexpr const char* kMovingSquare =
    R"({"v": "5.7.0", "fr": 30, "ip": 0, "op": 30, "w": 100, "h": 100,
  "ddd": 0, "assets": [],
  "layers": [{"ddd": 0, "ty": 4, "ind": 1, "ip": 0, "op": 30, "st": 0, "sr": 1,
    "ks": {"o": {"a": 0, "k": 100}, "r": {"a": 0, "k": 0}, "a": {"a": 0, "k": [0, 0, 0]},
           "s": {"a": 0, "k": [100, 100, 100]},
           "p": {"a": 1, "k": [{"t": 0, "s": [20, 50, 0], "e": [80, 50, 0],
                               "i": {"x": [1], "y": [1]}, "o": {"x": [0], "y": [0]}},
                              {"t": 29, "s": [80, 50, 0]}]}},
    "shapes": [{"ty": "rc", "d": 1, "p": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [30, 30]},
                "r": {"a": 0, "k": 0}},
               {"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": {"a": 0, "k": 100}}]}]})";

}  // namespace orvane::gui::testing

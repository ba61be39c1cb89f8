#include "engine/project/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

// Each case with its lossy form: a text is well-formed exactly when the
// lossy form leaves it as it is.
TEST(Utf8Text, ReplacesEachIllFormedSubpartOnce) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* why;
        std::string in;
        std::string out;
    };
    for (const Case& c : {
             Case{"ascii", "plain.wav", "plain.wav"},
             Case{"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9",
                  "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9"},
             Case{"a byte that never starts a sequence", "\xFF", r},
             Case{"lone continuation byte", "a\x80z", "a" + r + "z"},
             // A sequence cut short: one replacement for the bytes that began it.
             Case{"three-byte sequence cut short", "\xE2\x82z", r + "z"},
             Case{"four-byte sequence cut at the end", "\xF0\x9F\x8E", r},
             Case{"overlong slash", "\xC0\xAF", r + r},
             Case{"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
             Case{"surrogate half", "\xED\xA0\x80", r + r + r},
             Case{"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
         }) {
        EXPECT_EQ(lossyUtf8(c.in), c.out) << c.why;
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out) << c.why;
    }
}

}  // namespace
}  // namespace orvane

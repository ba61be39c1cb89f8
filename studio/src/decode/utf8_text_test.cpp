#include "decode/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane_studio::decode {
namespace {

TEST(Utf8Text, ReplacesEachIllFormedSubpartOnce) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c : {
             Case{"plain.wav", "plain.wav"},
             Case{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9",
                  "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9"},
             Case{"\xFF", r},
             Case{"a\x80z", "a" + r + "z"},
             // A sequence cut short: one replacement for the bytes that began it.
             Case{"\xE2\x82z", r + "z"},
             Case{"\xF0\x9F\x8E", r},
             // Overlong forms, surrogates and code points past U+10FFFF.
             Case{"\xC0\xAF", r + r},
             Case{"\xE0\x80\xAF", r + r + r},
             Case{"\xED\xA0\x80", r + r + r},
             Case{"\xF4\x90\x80\x80", r + r + r + r},
         }) {
        EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
        EXPECT_EQ(valid_utf8(c.in), c.in == c.out) << c.in;
    }
}

}  // namespace
}  // namespace orvane_studio::decode

// The studio's "set" lines: which lines give a move, in any C locale, and the
// buffer that joins received bytes into lines with its 1 MiB cap.
#include "plugin/live/remote_lines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>

namespace orvane::plugin {
namespace {

struct LineCase {
    const char* line;
    std::optional<RemoteMove> move;
};

const LineCase kLines[] = {
    {"set gain 0.25", RemoteMove{"gain", 0.25}},
    {"set gain 0.25 dB", RemoteMove{"gain", 0.25}},
    {"set gain 1\r", RemoteMove{"gain", 1}},
    {"set gain   -3.5e2", RemoteMove{"gain", -350}},
    {"set gain +2", RemoteMove{"gain", 2}},
    {"set gain .5", RemoteMove{"gain", 0.5}},
    {"set gain -0", RemoteMove{"gain", -0.0}},
    {"set gain inf", RemoteMove{"gain", INFINITY}},
    {"set gain -inf", RemoteMove{"gain", -INFINITY}},
    {"set gain 1e999", RemoteMove{"gain", INFINITY}},
    {"set  5", RemoteMove{"", 5}},
    {"set gain 1,5", RemoteMove{"gain", 1}},
    {"set gain", std::nullopt},
    {"set gain x", std::nullopt},
    {"set gain +-1", std::nullopt},
    // Decimal only: a hexadecimal value is not its leading zero.
    {"set gain 0x1p-1", std::nullopt},
    {"set gain -0X10", std::nullopt},
    {"set gain 0 x", RemoteMove{"gain", 0}},
    {"set gain 10x", RemoteMove{"gain", 10}},
    {"set gain ", std::nullopt},
    {"SET gain 1", std::nullopt},
    {" set gain 1", std::nullopt},
    {"set", std::nullopt},
    {"set ", std::nullopt},
    {"hello", std::nullopt},
    {"", std::nullopt},
};

void expectTable() {
    for (const LineCase& c : kLines) {
        RemoteMove move;
        const bool parsed = parseSetLine(c.line, move);
        ASSERT_EQ(parsed, c.move.has_value()) << '"' << c.line << '"';
        if (!parsed) continue;
        EXPECT_EQ(move.id, c.move->id) << c.line;
        EXPECT_EQ(move.value, c.move->value) << c.line;
        EXPECT_EQ(std::signbit(move.value), std::signbit(c.move->value)) << c.line;
    }
    RemoteMove move;
    for (const char* line : {"set gain nan", "set gain NaN"}) {
        ASSERT_TRUE(parseSetLine(line, move)) << line;
        EXPECT_TRUE(std::isnan(move.value)) << line;
    }
}

TEST(RemoteLines, ParsingTable) { expectTable(); }

// A locale whose decimal separator is a comma changes nothing.
TEST(RemoteLines, ParsingIgnoresTheProcessLocale) {
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale on this machine";
    expectTable();
    std::setlocale(LC_NUMERIC, previous.c_str());
}

std::vector<RemoteMove> feed(RemoteLineBuffer& buffer, const std::string& text,
                             bool expectOk = true) {
    std::vector<RemoteMove> out;
    EXPECT_EQ(buffer.append(text.data(), text.size(), out), expectOk);
    return out;
}

TEST(RemoteLines, WholeLinesOnlyAndTheRestWaits) {
    RemoteLineBuffer buffer;
    EXPECT_EQ(feed(buffer, "set a 1\nset b 2\nset c"),
              (std::vector<RemoteMove>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(buffer.pending(), 5u);
    EXPECT_EQ(feed(buffer, " 3\nhello\nset d"), (std::vector<RemoteMove>{{"c", 3}}));
    // A line split byte by byte.
    std::vector<RemoteMove> all;
    for (char c : std::string(" 4\n")) {
        auto got = feed(buffer, std::string(1, c));
        all.insert(all.end(), got.begin(), got.end());
    }
    EXPECT_EQ(all, (std::vector<RemoteMove>{{"d", 4}}));
    EXPECT_EQ(buffer.pending(), 0u);
}

TEST(RemoteLines, ALineBeyondOneMebibyteIsRefused) {
    RemoteLineBuffer buffer;
    // Exactly 1 MiB without a newline still waits.
    const std::string full(RemoteLineBuffer::kMaxPending, 'x');
    EXPECT_TRUE(feed(buffer, "set a 1\n").size() == 1);
    EXPECT_TRUE(feed(buffer, full).empty());
    EXPECT_EQ(buffer.pending(), RemoteLineBuffer::kMaxPending);
    // One more byte: refused and emptied; the whole of 1,048,577 bytes is gone.
    feed(buffer, "y", false);
    EXPECT_EQ(buffer.pending(), 0u);

    // Lines before the long one in the same read are kept.
    RemoteLineBuffer second;
    std::vector<RemoteMove> out;
    const std::string text =
        "set a 1\nset b 2\n" + std::string(RemoteLineBuffer::kMaxPending + 1, 'z');
    EXPECT_FALSE(second.append(text.data(), text.size(), out));
    EXPECT_EQ(out, (std::vector<RemoteMove>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(second.pending(), 0u);

    // A long line that does end with a newline is refused too.
    RemoteLineBuffer third;
    feed(third, std::string(RemoteLineBuffer::kMaxPending, 'w'));
    feed(third, "ww\nset c 3\n", false);
}

}  // namespace
}  // namespace orvane::plugin

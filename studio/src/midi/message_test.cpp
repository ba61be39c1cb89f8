/*
 * Checks the mapping with a table of messages, then its floating-point results, then what play()
 * forwards. The events' equality compares floats exactly, so expected values are written as the
 * same single-precision divisions that the mapping performs; a rounded decimal would not match.
 */
#include "studio/src/midi/message.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orvane_studio::midi {
namespace {

struct Case {
    // Printed with a mismatch, to tell which row failed.
    const char* why;
    std::vector<std::uint8_t> bytes;
    // Empty when the message must map to nothing.
    std::optional<NoteEventCall> event;
};

// Covers both sides of each decision: message lengths from zero to four bytes, velocity 0 against
// higher ones, sustain at 63 and 64, and the controllers 121 and 122 that lie between the two that
// release all notes.
TEST(MapMessage, FollowsTheMappingTable) {
    const auto none = std::nullopt;
    const Case cases[] = {
        {"empty", {}, none},
        {"status alone", {0x90}, none},
        {"note on, channel 4", {0x93, 0x3C, 0x64}, NoteEventCall{0, 60, 100.0f / 127.0f}},
        {"note on at full velocity", {0x90, 0x7F, 0x7F}, NoteEventCall{0, 127, 1.0f}},
        {"note on with velocity 0 is a note off", {0x93, 0x3C, 0x00}, NoteEventCall{1, 60, 0.0f}},
        {"note off keeps no release velocity", {0x80, 0x3C, 0x40}, NoteEventCall{1, 60, 0.0f}},
        {"two-byte note on is a note off", {0x90, 0x3C}, NoteEventCall{1, 60, 0.0f}},
        {"two-byte note off", {0x8F, 0x3C}, NoteEventCall{1, 60, 0.0f}},
        {"longer message maps by its first three bytes",
         {0x9F, 0x40, 0x20, 0x00},
         NoteEventCall{0, 64, 32.0f / 127.0f}},
        {"mod wheel up", {0xB0, 1, 127}, NoteEventCall{3, 0, 1.0f}},
        {"mod wheel half", {0xB5, 1, 64}, NoteEventCall{3, 0, 64.0f / 127.0f}},
        {"sustain below the threshold", {0xB0, 64, 63}, NoteEventCall{4, 0, 0.0f}},
        {"sustain at the threshold", {0xB0, 64, 64}, NoteEventCall{4, 0, 1.0f}},
        {"all sound off", {0xB0, 120, 0}, NoteEventCall{5, 0, 0.0f}},
        {"all notes off", {0xB0, 123, 0}, NoteEventCall{5, 0, 0.0f}},
        {"two-byte all notes off", {0xB0, 123}, NoteEventCall{5, 0, 0.0f}},
        {"two-byte all sound off", {0xB9, 120}, NoteEventCall{5, 0, 0.0f}},
        {"reset all controllers is ignored", {0xB0, 121, 0}, none},
        {"local control is ignored", {0xB0, 122, 0}, none},
        {"volume is ignored", {0xB0, 7, 100}, none},
        {"two-byte mod wheel is ignored", {0xB0, 1}, none},
        {"bend centre", {0xE0, 0x00, 0x40}, NoteEventCall{2, 0, 0.0f}},
        {"bend bottom", {0xE0, 0x00, 0x00}, NoteEventCall{2, 0, -1.0f}},
        {"bend top", {0xE0, 0x7F, 0x7F}, NoteEventCall{2, 0, 8191.0f / 8192.0f}},
        {"two-byte bend is ignored", {0xE0, 0x00}, none},
        {"poly aftertouch", {0xA0, 60, 10}, none},
        {"channel pressure", {0xD0, 10}, none},
        {"program change", {0xC0, 5}, none},
        {"song position", {0xF2, 0, 0}, none},
        {"system exclusive", {0xF0, 0x7E, 0x7F, 0xF7}, none},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(map_message(c.bytes), c.event) << c.why;
    }
}

// 100 / 127 is about 0.7874, checked within a tolerance. The bend can be compared exactly, because
// dividing 4097 by a power of two loses nothing in a float.
TEST(MapMessage, VelocityAndBendAreSinglePrecisionQuotients) {
    const std::vector<std::uint8_t> on = {0x93, 0x3C, 0x64};
    EXPECT_NEAR(map_message(on)->value, 0.787, 0.001);
    const std::vector<std::uint8_t> bend = {0xE0, 0x01, 0x60};  // 12289 - 8192 = 4097
    EXPECT_EQ(map_message(bend)->value, 4097.0f / 8192.0f);
}

// Five messages give three events: the volume controller and the single byte 0xF8 are dropped, and
// the others arrive in the order played.
TEST(Play, SendsOneEventPerMappedMessageAndNothingOtherwise) {
    std::vector<NoteEventCall> sent;
    // play() calls the sink before it returns, so this record needs no lock.
    const EventSink sink = [&](int kind, int key, float value) {
        sent.push_back({kind, key, value});
    };
    const std::vector<std::vector<std::uint8_t>> messages = {
        {0x90, 0x3C, 0x64}, {0xB0, 7, 100}, {0xF8}, {0xE0, 0x00, 0x40}, {0x80, 0x3C, 0x00}};
    for (const auto& message : messages) play(sink, message);
    const std::vector<NoteEventCall> expected = {
        {0, 60, 100.0f / 127.0f}, {2, 0, 0.0f}, {1, 60, 0.0f}};
    EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace orvane_studio::midi

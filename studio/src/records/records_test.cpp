/*
 * Checks the exact JSON text of the records at two levels. The RecordJson tests cover the helpers
 * for floats, strings, rewritten text and added members; the Records tests build each struct and
 * compare to_json with a literal, so a change of key order or spacing fails as well. Loops over
 * many inputs use a fixed step or seed, which makes a failure repeatable.
 */
#include "studio/src/records/records.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "studio/src/records/record_json.h"

namespace orvane_studio {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
    const char* name;
    std::string written;
    std::string expected;
};

void expectTexts(const std::initializer_list<Case>& cases) {
    // EXPECT lets the later rows run after a mismatch, and the name tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
}

// Whole values keep ".0" and negative zero keeps its sign. 16777216 is 2^24, 3.4028235e38 the
// largest finite float and 1e-45 the smallest positive one.
TEST(RecordJson, FloatsInTheirShortestForm) {
    const std::pair<float, const char*> cases[] = {
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {48000.0f, "48000.0"},
        {-0.0f, "-0.0"},
        {16777216.0f, "16777216.0"},
        {3.4028235e38f, "3.4028235e+38"},
        {1e-45f, "1e-45"},
        {kNaN, "null"},
        {-kInf, "null"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(write_record(f32_json(value)), text) << text;
}

// The significant digits of a number's text: no sign, point or exponent, no
// leading or trailing zeros.
std::string significant(const std::string& text) {
    std::string digits;
    // Stops before the exponent so that its digits do not count: "1.5e-06" gives "15". Without an
    // exponent the whole text is taken.
    for (char c : text.substr(0, text.find_first_of("eE")))
        if (c >= '0' && c <= '9') digits.push_back(c);
    const auto first = digits.find_first_not_of('0');
    // Zero has no significant digit: "0.0" collects "00", and "0" stands for it.
    if (first == std::string::npos) return "0";
    return digits.substr(first, digits.find_last_not_of('0') - first + 1);
}

TEST(RecordJson, FloatsHaveTheDigitsOfTheirOwnShortestForm) {
    // The digits are those of std::to_chars(float): 0.5000444f is not written
    // 0.5000444000000001, whatever the double nearest to it prints as.
    const auto expectShortest = [](float value) {
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, value);
        // std::to_chars writes no terminating zero, so the end pointer marks the length.
        const std::string shortest(text, written.ptr);
        const std::string record = write_record(f32_json(value));
        // Only digits are compared because the layouts may differ: 48000.0f is "48000" from
        // to_chars but "48000.0" in a record. A failed ASSERT leaves just this lambda, so the
        // remaining values are still tried.
        ASSERT_EQ(significant(record), significant(shortest)) << record << " for " << shortest;
    };
    expectShortest(0.5000444f);
    expectShortest(1.0000001e-06f);
    EXPECT_EQ(write_record(f32_json(0.5000444f)), "0.5000444");
    EXPECT_EQ(write_record(f32_json(1.0000001e-06f)), "1.0000001e-06");
    // A sweep of [1e-6, 1e5] through the float bit patterns.
    std::uint32_t bits = std::bit_cast<std::uint32_t>(1e-6f);
    const std::uint32_t last = std::bit_cast<std::uint32_t>(1e5f);
    // For positive floats a larger bit pattern is a larger value, so counting up walks the range
    // in order. Steps of 997 give about 307,000 samples.
    for (; bits <= last; bits += 997) expectShortest(std::bit_cast<float>(bits));
}

TEST(RecordJson, OtherNumbersKeepTheirValue) {
    // A double that is no float's shortest text (a float widened, as the GUI
    // writes its boxes) is written with its own shortest digits.
    const RecordJson record = {0.1f, 1e300, -2.5, 123456789012345678.0};
    // Doubles near 1.2e17 lie 16 apart, so the last literal is stored as 123456789012345680 and
    // needs 17 digits.
    EXPECT_EQ(write_record(record), "[0.10000000149011612,1e+300,-2.5,1.2345678901234568e+17]");
}

TEST(RecordJson, EveryFloatReadsBack) {
    // Random bit patterns reach both signs and every exponent, tiny subnormal values included.
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // NaN and infinities are written as null and cannot read back.
        if (!std::isfinite(value)) continue;
        const std::string text = write_record(f32_json(value));
        const float back = static_cast<float>(nlohmann::json::parse(text).get<double>());
        // Comparing bytes catches a lost sign of zero, which == would let pass.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

TEST(RecordJson, ARewrittenTextIsTheRecordOfWhatItParsesTo) {
    // Texts as the GUI renderer writes them (sorted members, floats widened
    // to doubles), and texts that are not JSON.
    const std::vector<std::string> texts = {
        R"([{"path":"$.gui.layers[0]","quad":[10.0,20.5,0.10000000149011612,-3.0,1e-06,)"
        R"(3.4028234663852886e+38,0.0,-0.0],"visible":true}])",
        R"([])",
        R"({})",
        R"({"a":[[],{},[{}]],"b":null,"c":false,"d":-7,"e":18446744073709551615})",
        "{\"t\":\"Caf\u00e9 \\\"q\\\" \\\\ \\n \\u0001 \\u00e9\",\"\\u00ff\":1}",
        " [ 1 , 2.5 ] ",
        "7",
        R"("text")",
    };
    // Parsing and writing again is the reference, so rewriting must also drop the spaces of " [ 1
    // , 2.5 ] ".
    for (const std::string& text : texts)
        EXPECT_EQ(rewrite_record(text), write_record(RecordJson::parse(text))) << text;
    // Input that is cut short, has a trailing comma or is followed by more text gives null as a
    // whole. Invalid UTF-8 is refused here too, whereas in a string value it is replaced.
    for (const char* broken :
         {"", "[1,", "[1,]", R"({"a":1,})", "{\"a\"}", "nul", "[1] 2", "\"a\xFFz\"", "[NaN]"})
        EXPECT_EQ(rewrite_record(broken), "null") << broken;
}

TEST(RecordJson, AMemberTextIsAddedLastAsItIs) {
    // An empty object takes the member without a comma, a filled one with it. The key is escaped;
    // the value text is not.
    EXPECT_EQ(with_member_text("{}", "boxes", "[1.5]"), R"({"boxes":[1.5]})");
    EXPECT_EQ(with_member_text(R"({"a":1})", "b\"", "null"), R"({"a":1,"b\"":null})");
}

// The braces fill the fields in declaration order, so a field inserted in the struct shifts these
// arguments. The bytes EF BF BD are U+FFFD in UTF-8.
TEST(Records, AppInfo) {
    expectTexts({
        {"with audio",
         AppInfo{"Speakers", 48000.0f, std::nullopt, {"drums", "bass"}, {"chords"}, "/home/u/P"}
             .to_json(),
         R"({"device":"Speakers","sampleRate":48000.0,"audioError":null,"loops":["drums","bass"],)"
         R"("phrases":["chords"],"projectsDir":"/home/u/P"})"},
        {"without audio", AppInfo{"", 0.0f, "no output device", {}, {"chords"}, "/p"}.to_json(),
         R"({"device":"","sampleRate":0.0,"audioError":"no output device","loops":[],)"
         R"("phrases":["chords"],"projectsDir":"/p"})"},
        {"escaped and non-ASCII text",
         AppInfo{"Caf\xC3\xA9 \"A\"\n", 44100.0f, std::nullopt, {}, {}, "C:\\x"}.to_json(),
         "{\"device\":\"Caf\xC3\xA9 \\\"A\\\"\\n\",\"sampleRate\":44100.0,\"audioError\":null,"
         R"("loops":[],"phrases":[],"projectsDir":"C:\\x"})"},
        {"invalid UTF-8 is replaced", AppInfo{"a\xFFz", 0.0f, std::nullopt, {}, {}, ""}.to_json(),
         "{\"device\":\"a\xEF\xBF\xBDz\",\"sampleRate\":0.0,\"audioError\":null,"
         R"("loops":[],"phrases":[],"projectsDir":""})"},
        {"a NaN rate", AppInfo{"", kNaN, std::nullopt, {}, {}, ""}.to_json(),
         R"({"device":"","sampleRate":null,"audioError":null,"loops":[],"phrases":[],)"
         R"("projectsDir":""})"},
    });
}

// The menu's numbers keep their kind: 1.5 stays a fraction and 2 does not become 2.0.
TEST(Records, MouseReply) {
    expectTexts({
        {"no menu", MouseReply{1, std::nullopt}.to_json(), R"({"cursor":1,"request":null})"},
        {"a menu as parsed",
         MouseReply{0, nlohmann::json::parse(
                           R"({"box":[1.5,2,30,40],"current":-1,"presets":[],"type":"menu"})")}
             .to_json(),
         R"({"cursor":0,"request":{"box":[1.5,2,30,40],"current":-1,"presets":[],"type":"menu"}})"},
    });
}

// The boxes text must arrive as an array or null, without quotes around it.
TEST(Records, GuiInfo) {
    expectTexts({
        {"loaded", GuiInfo{std::nullopt, {600.0f, 400.5f}, "[]"}.to_json(),
         R"({"error":null,"size":[600.0,400.5],"boxes":[]})"},
        {"load error, unreadable boxes",
         GuiInfo{"$.gui.size: must be [width, height]", {0.1f, 0.0f}, "null"}.to_json(),
         R"({"error":"$.gui.size: must be [width, height]","size":[0.1,0.0],"boxes":null})"},
        {"a NaN size", GuiInfo{std::nullopt, {kNaN, 300.0f}, "null"}.to_json(),
         R"({"error":null,"size":[null,300.0],"boxes":null})"},
    });
}

// The largest daw is 2^64 - 1; passing through a double would round it to 2^64.
TEST(Records, Meters) {
    expectTexts({
        {"values and a source",
         Meters{{0.5f, 0.25f, 1.0f, 0.1f}, {-3.2f, 0.0f}, 240, "drums", 2}.to_json(),
         R"({"peaks":[0.5,0.25,1.0,0.1],"values":[-3.2,0.0],"latency":240,"source":"drums",)"
         R"("daw":2})"},
        {"no names, no source", Meters{{0, 0, 0, 0}, {}, 0, std::nullopt, 0}.to_json(),
         R"({"peaks":[0.0,0.0,0.0,0.0],"values":[],"latency":0,"source":null,"daw":0})"},
        {"NaN and infinite elements are null, the others unaffected",
         Meters{{kNaN, 0.5f, -kInf, 1e-7f}, {kInf, 2.0f}, -1, std::nullopt, 18446744073709551615u}
             .to_json(),
         R"({"peaks":[null,0.5,null,1e-07],"values":[null,2.0],"latency":-1,"source":null,)"
         R"("daw":18446744073709551615})"},
    });
}

TEST(RecordJson, TextsAsTheJsonWriterWritesThem) {
    expectTexts({
        {"escapes", write_record(RecordJson("q\"b\\/\b\f\n\r\t\x01\x1f\x7f")),
         R"("q\"b\\/\b\f\n\r\t\u0001\u001f)"
         "\x7f\""},
        {"UTF-8 as it is", write_record(RecordJson("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9")),
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\""},
        {"not UTF-8 replaced", write_record(RecordJson("a\xff\xed\xa0\x80z")),
         "\"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz\""},
    });
    // The library's own dump is the reference that write_record must match.
    const auto writer = [](const std::string& text) {
        return RecordJson(text).dump(-1, ' ', false, RecordJson::error_handler_t::replace);
    };
    for (int byte = 0; byte < 256; ++byte) {
        // From 0x80 up the byte is invalid UTF-8, since a backslash follows it. The explicit
        // length keeps the zero byte in the text.
        const std::string text = "a" + std::string(1, static_cast<char>(byte)) + "\\z\"";
        EXPECT_EQ(write_record(RecordJson(text)), writer(text)) << "byte " << byte;
    }
    std::mt19937 random(72);
    for (int i = 0; i < 2000; ++i) {
        std::string text(random() % 24, ' ');
        // Two of three characters are ASCII and the rest are arbitrary bytes, so about one in six
        // is 0x80 or above.
        for (char& c : text) c = static_cast<char>(random() % 3 ? random() % 0x80 : random());
        EXPECT_EQ(write_record(RecordJson(text)), writer(text)) << text;
    }
}

// Line feeds and quotes of the project text come out escaped inside one string.
TEST(Records, Opened) {
    expectTexts({
        {"loaded", Opened{"{\n  \"orvane\": 0\n}", std::nullopt}.to_json(),
         R"({"json":"{\n  \"orvane\": 0\n}","error":null})"},
        {"rejected by the engine", Opened{"{}", "$: missing 'product'"}.to_json(),
         R"({"json":"{}","error":"$: missing 'product'"})"},
    });
}

// Without devices both keys remain, as null and an empty array.
TEST(Records, AudioDevices) {
    expectTexts({
        {"devices", AudioDevices{"Built-in", {"Built-in", "USB"}}.to_json(),
         R"({"default":"Built-in","devices":["Built-in","USB"]})"},
        {"no device at all", AudioDevices{std::nullopt, {}}.to_json(),
         R"({"default":null,"devices":[]})"},
    });
}

}  // namespace
}  // namespace orvane_studio

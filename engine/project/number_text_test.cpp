/*
 * Checks formatGeneral, formatFixed and parseNumberPrefix in two ways: tables whose expected
 * results are written out and mostly compared with the C library as well, and seeded random
 * inputs. The random tests take snprintf and strtod as the reference, or feed snprintf's text back
 * through the parser. That reference holds only while the process runs in the "C" locale, so the
 * one test that switches the locale puts it back before it asserts anything.
 */
#include "engine/project/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace orvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// printf and strtod under the "C" locale are the reference the locale-free text matches.
std::string printfText(const char* format, int precision, double value) {
    // The longest text asked for here is 1.7976931348623157e308 with 1500 decimals: 309 digits, a
    // point and 1500 places make 1810 characters. snprintf would cut a longer text at the buffer's
    // end, and the comparison would then fail for the wrong reason.
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, precision, value);
    return buffer;
}

// Compares bit patterns because == takes 0.0 and -0.0 as equal, and the sign of a zero is part of
// the result. NaNs need a rule of their own: their sign must agree, but their payload bits may
// differ.
bool sameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    }
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One `precision` serves both forms with different meanings: significant digits for `general`,
// decimal places for `fixed`. So 3.14159 with 6 gives "3.14159" and "3.141590".
struct FormatCase {
    double value;
    int precision;
    const char* general;
    const char* fixed;
};

TEST(NumberText, FormatsAsPrintfGeneralAndFixed) {
    const FormatCase cases[] = {
        {0.0, 6, "0", "0.000000"},
        {-0.0, 2, "-0", "-0.00"},
        {3.14159, 6, "3.14159", "3.141590"},
        {0.5, 0, "0.5", "0"},  // %g precision 0 acts as 1; %.0f rounds half to even
        {1.5, 0, "2", "2"},
        {2.5, 0, "2", "2"},  // exact halves round to even, as printf does
        {0.125, 2, "0.12", "0.12"},
        {1e21, 6, "1e+21", "1000000000000000000000.000000"},
        {123456, 6, "123456", "123456.000000"},
        {1234567, 6, "1.23457e+06", "1234567.000000"},
        {0.0001, 6, "0.0001", "0.000100"},
        {0.00001, 6, "1e-05", "0.000010"},
        {-2.5e-300, 3, "-2.5e-300", "-0.000"},
        {100, 17, "100", "100.00000000000000000"},
        {0.1, 20, "0.10000000000000000555", "0.10000000000000000555"},
        {kInf, 3, "inf", "inf"},
        {-kInf, 3, "-inf", "-inf"},
        {kNaN, 3, "nan", "nan"},
        {5e-324, 3, "4.94e-324", "0.000"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.general << " precision " << c.precision);
        EXPECT_EQ(formatGeneral(c.value, c.precision), c.general);
        EXPECT_EQ(formatFixed(c.value, c.precision), c.fixed);
        // The same call is measured against the C library too, so a mistyped table entry and a
        // wrong result can be told apart.
        EXPECT_EQ(formatGeneral(c.value, c.precision), printfText("%.*g", c.precision, c.value));
        EXPECT_EQ(formatFixed(c.value, c.precision), printfText("%.*f", c.precision, c.value));
    }
}

// printf treats a negative precision as if none were given, which means 6, and both functions
// follow it. formatFixedCut has another rule: there, negative decimals print none.
TEST(NumberText, DefaultAndNegativePrecisionMeanSixDigits) {
    EXPECT_EQ(formatGeneral(2.0 / 3.0), "0.666667");
    EXPECT_EQ(formatGeneral(2.0 / 3.0, -1), "0.666667");
    EXPECT_EQ(formatFixed(2.0 / 3.0, -1), "0.666667");
}

TEST(NumberText, LongFixedFormsAreExactDigitsThenZeros) {
    // Beyond 1074 places every double is exact: the rest are zeros, as printf writes them.
    for (double value : {0.1, 5e-324, -1.5, 1.7976931348623157e308}) {
        // 0.1 ends after 55 places, so 60 decimals already pad it with five zeros. 5e-324 is
        // 2^-1074 and its last nonzero digit stands at place 1074, so the larger counts must add
        // zeros to every value here.
        for (int decimals : {60, 1074, 1100, 1101, 1500}) {
            SCOPED_TRACE(testing::Message() << value << " with " << decimals);
            EXPECT_EQ(formatFixed(value, decimals), printfText("%.*f", decimals, value));
        }
    }
}

TEST(NumberText, RandomDoublesFormatAsPrintf) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bits rather than random numbers spread the values over all exponents, and can
        // also give subnormals, infinities and NaNs of either sign. The fixed seed repeats the
        // same sequence in each run, so a failure can be reproduced.
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Gives 0 to 19, which includes the special case of precision 0 and goes past the 17
        // digits that identify a double.
        const int precision = static_cast<int>(random() % 20);
        ASSERT_EQ(formatGeneral(value, precision), printfText("%.*g", precision, value));
        ASSERT_EQ(formatFixed(value, precision), printfText("%.*f", precision, value));
    }
}

// `value` is compared only when `consumed` is not 0, and the NaN test does not read it at all.
struct ParseCase {
    const char* text;
    size_t consumed;  // 0: nothing converts
    double value;
};

// The count includes skipped white space: six such characters and "42" give 8. Two rows sit
// exactly between neighbouring doubles: 9007199254740993 is 2^53 + 1, and 0x1.00000000000008p0 is
// 1 + 2^-53. Both go to the even neighbour, while one more nonzero hexadecimal digit tips the
// second upwards.
TEST(NumberText, ParsesTheLongestPrefixAsStrtod) {
    const ParseCase cases[] = {
        {"", 0, 0},
        {"   ", 0, 0},
        {"dB", 0, 0},
        {".", 0, 0},
        {"-.", 0, 0},
        {"- 1", 0, 0},  // no blank between sign and digits
        {"+-1", 0, 0},
        {"42", 2, 42},
        {" \t\n\v\f\r42abc", 8, 42},  // the six white-space characters are skipped
        {"12 dB", 2, 12},
        {"+.5", 3, 0.5},
        {"5.", 2, 5},
        {"-0.0", 4, -0.0},
        {"1.5E3", 5, 1500},
        {"1e", 1, 1},  // an exponent needs a digit
        {"1e+", 1, 1},
        {"1e-5x", 4, 1e-5},
        {"00001.2500e0001", 15, 12.5},
        {"9007199254740993", 16, 9007199254740992.0},  // halfway: rounds to even
        {"0x1p4", 5, 16},
        {"0X1P+4", 6, 16},
        {"0x1.8p1z", 7, 3},
        {"-0x.8", 5, -0.5},
        {"0x1p", 3, 1},  // a binary exponent needs a digit
        {"0x", 1, 0},    // no hexadecimal digit: only the zero converts
        {"0x.p1", 1, 0},
        {"-0x", 2, -0.0},
        {"0x1.00000000000008p0", 20, 1},  // halfway: rounds to even
        {"0x1.000000000000081p0", 21, 1.0000000000000002},
        {"inf", 3, kInf},
        {"-Infinity", 9, -kInf},
        {"INFINITYx", 8, kInf},
        {"infinit", 3, kInf},
        {"in", 0, 0},
        {"1e400", 5, kInf},  // overflow: infinity
        {"-1e400", 6, -kInf},
        {"1e-400", 6, 0},  // underflow: zero
        {"4.9e-324", 8, 5e-324},
        {"1e-320", 6, 1e-320},  // subnormal results are kept
        {"0x1p2000", 8, kInf},
        {"0x1p-1080", 9, 0},
        {"1e99999999999999999999", 22, kInf},
        {"0.000001e-99999999999999999999", 30, 0},
        {"0e99999999999", 13, 0},
        {"123456789012345678901234567890", 30, 1.2345678901234568e29},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
        // No row expects 77, so finding it afterwards proves that a failed conversion left `out`
        // alone.
        double out = 77;
        EXPECT_EQ(parseNumberPrefix(c.text, out), c.consumed);
        EXPECT_TRUE(sameDouble(out, c.consumed == 0 ? 77 : c.value)) << out;

        char* end = nullptr;
        const double reference = std::strtod(c.text, &end);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed);
        // When nothing converts, strtod returns 0 while parseNumberPrefix stores nothing, so only
        // the counts can be compared.
        if (c.consumed != 0) {
            EXPECT_TRUE(sameDouble(out, reference));
        }
    }
}

// The bracketed part counts only when it is closed and holds nothing but letters, digits and
// underscores. "NaN(abc_1)x" therefore converts 10 characters, while the blank in "nan(a b)"
// leaves just the 3 of "nan".
TEST(NumberText, ParsesNanWithAnOptionalClosedCharacterSequence) {
    const ParseCase cases[] = {
        {"nan", 3, 0},  {"NaN(abc_1)x", 10, 0}, {"nan(", 3, 0},  {"nan(a b)", 3, 0},
        {"nanx", 3, 0}, {"-nan", 4, 0},         {"nan()", 5, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as a number, so an `out` that was never written fails the isnan check.
        double out = 0;
        EXPECT_EQ(parseNumberPrefix(c.text, out), c.consumed);
        EXPECT_TRUE(std::isnan(out));
        EXPECT_EQ(std::signbit(out), c.text[0] == '-');
    }
}

TEST(NumberText, RandomTextsParseAsStrtod) {
    // Short texts from an alphabet rich in the characters the prefix rules look at.
    const std::string alphabet = "0123456789.eE+-xXpPabfinINF() \t";
    std::mt19937 random(11);
    for (int i = 0; i < 100000; ++i) {
        // Lengths run from 0 to 9, so the empty text is tried as well.
        std::string text(random() % 10, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        double out = 77;
        const size_t consumed = parseNumberPrefix(text, out);
        char* end = nullptr;
        const double reference = std::strtod(text.c_str(), &end);
        ASSERT_EQ(consumed, static_cast<size_t>(end - text.c_str())) << "'" << text << "'";
        ASSERT_TRUE(sameDouble(out, consumed == 0 ? 77 : reference)) << "'" << text << "'";
    }
}

// Seventeen significant digits are enough to identify any double, and %a writes its bits exactly,
// so both texts must lead back to the same value. NaNs come back with the right sign only, which
// is all that sameDouble asks of them.
TEST(NumberText, RoundTripsEveryDoubleThroughSeventeenDigitsAndHex) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        for (const char* format : {"%.17g", "%a"}) {
            char text[64];
            std::snprintf(text, sizeof text, format, value);
            double out = 0;
            ASSERT_EQ(parseNumberPrefix(text, out), std::strlen(text)) << text;
            ASSERT_TRUE(sameDouble(out, value)) << text;
        }
    }
}

// A host may run under a locale whose decimal point is ','; the text must not follow it.
TEST(NumberText, IgnoresTheProcessLocale) {
    // setlocale returns null when the locale is not installed. Stopping here keeps the test from
    // passing under the "C" locale, where it would prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing (scripts/setup installs it)";
    const std::string localised = printfText("%.*f", 2, 3.25);
    const std::string general = formatGeneral(3.25);
    const std::string fixed = formatFixed(3.25, 2);
    double parsed = 0;
    const size_t consumed = parseNumberPrefix("0.5 dB", parsed);
    // The locale belongs to the whole process, and a failed ASSERT returns at once. Restoring it
    // before the first check keeps later tests from running with a decimal comma.
    std::setlocale(LC_ALL, "C");

    ASSERT_EQ(localised, "3,25") << "the locale did not take effect";
    EXPECT_EQ(general, "3.25");
    EXPECT_EQ(fixed, "3.25");
    EXPECT_EQ(consumed, 3u);
    EXPECT_EQ(parsed, 0.5);
}

}  // namespace
}  // namespace orvane

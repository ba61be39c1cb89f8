/*
 * Checks formatParameter, parseParameter and Project::findParameter on specs built by hand instead
 * of read from a file. The two helpers make the two kinds of control that the conversions tell
 * apart: without labels the value is written as a number, with labels it selects one of them. The
 * tables also pin down where the directions differ: formatting clamps a label index but leaves a
 * number outside its range as it is, while parsing clamps every number.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/project/project.h"

namespace orvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Leaves `labels` empty, which is what sends formatParameter down its number branch. An empty unit
// adds neither a blank nor a suffix.
ParameterSpec numeric(double min, double max, int decimals, std::string unit = "") {
    ParameterSpec spec;
    spec.id = "p";
    spec.min = min;
    spec.max = max;
    spec.decimals = decimals;
    spec.unit = std::move(unit);
    return spec;
}

// Needs at least one label, because size() - 1 wraps around on an empty list.
ParameterSpec labelled(std::vector<std::string> labels) {
    ParameterSpec spec;
    spec.id = "p";
    spec.labels = std::move(labels);
    spec.min = 0;
    // Counts the labels in the spec, since the argument has been moved from by now.
    spec.max = static_cast<double>(spec.labels.size() - 1);
    spec.decimals = 0;
    return spec;
}

struct FormatCase {
    const char* name;
    ParameterSpec spec;
    double value;
    const char* text;
};

TEST(FormatParameter, CasesOfLabelsUnitsDecimalsAndSigns) {
    const ParameterSpec offOn = labelled({"Off", "On"});
    ParameterSpec shifted = labelled({"Low", "Mid", "High"});
    // With this minimum, 11.4 gives 11.4 - 10 = 1.4, which rounds to index 1, "Mid".
    shifted.min = 10;  // index counts from min
    shifted.max = 12;
    const FormatCase cases[] = {
        {"label below a half rounds down", offOn, 0.49, "Off"},
        {"label at a half rounds up", offOn, 0.5, "On"},
        {"label below the range clamps to the first", offOn, -3, "Off"},
        {"label above the range clamps to the last", offOn, 7, "On"},
        {"label gets no unit",
         [] {
             auto s = labelled({"A", "B"});
             // The label is returned before the unit is looked at, so the expected text is a plain
             // "B".
             s.unit = "dB";
             return s;
         }(),
         1, "B"},
        {"label index counts from min", shifted, 11.4, "Mid"},
        {"unit after one blank", numeric(0, 10, 1, "dB"), 3.26, "3.3 dB"},
        {"percent unit without a blank", numeric(0, 100, 0, "%"), 42.4, "42%"},
        {"other unit with a percent sign gets a blank", numeric(0, 100, 0, "%/s"), 5, "5 %/s"},
        {"no unit", numeric(0, 1, 2), 0.5, "0.50"},
        {"decimals -1 acts as 0", numeric(-10, 10, -1), 2.6, "3"},
        {"negative zero with 0 decimals", numeric(-1, 1, 0), -0.0, "0"},
        {"tiny negative rounds to unsigned zero", numeric(-1, 1, 3), -1e-9, "0.000"},
        {"-0.004 with 2 decimals", numeric(-1, 1, 2), -0.004, "0.00"},
        {"-0.4 with 0 decimals", numeric(-1, 1, 0), -0.4, "0"},
        {"-0.6 with 0 decimals keeps its sign", numeric(-1, 1, 0), -0.6, "-1"},
        {"-0.01 with 2 decimals keeps its sign", numeric(-1, 1, 2), -0.01, "-0.01"},
        {"negative zero with a unit", numeric(-1, 1, 1, "dB"), -0.01, "0.0 dB"},
        {"value outside the range is not clamped", numeric(0, 1, 1), 7.25, "7.2"},
        {"NaN as printf writes it", numeric(0, 1, 2, "dB"), kNaN, "nan dB"},
        {"infinity as printf writes it", numeric(0, 1, 2), kInf, "inf"},
        {"negative infinity as printf writes it", numeric(0, 1, 2), -kInf, "-inf"},
        {"1e300 with 0 decimals cut to 63 characters", numeric(0, 1, 0), 1e300,
         "100000000000000005250476025520442024870446858110815915491585411"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatParameter(c.spec, c.value), c.text) << c.name;
    }
}

// The rounded index passes through fmin with the last index and then fmax with 0. Both return the
// other argument when one is NaN, so NaN ends at index 2, "C". Infinite and huge values are pulled
// to the nearer end, 0 or 2.
TEST(FormatParameter, NanAndInfinityOnLabelledControlsStayWithinTheLabels) {
    // These values must not reach the integer conversion of the label index.
    const ParameterSpec spec = labelled({"A", "B", "C"});
    EXPECT_EQ(formatParameter(spec, kNaN), "C");  // as parsing maps NaN to max
    EXPECT_EQ(formatParameter(spec, kInf), "C");
    EXPECT_EQ(formatParameter(spec, -kInf), "A");
    EXPECT_EQ(formatParameter(spec, 1e300), "C");
    EXPECT_EQ(formatParameter(spec, -1e300), "A");
    ParameterSpec infiniteMin = spec;
    infiniteMin.min = -kInf;  // value - min is NaN for an infinite value
    // -inf minus -inf is NaN, so even the lowest possible value reads as the last label here.
    EXPECT_EQ(formatParameter(infiniteMin, -kInf), "C");
}

TEST(FormatParameter, HugeDecimalsGiveTheFirst63CharactersQuickly) {
    const ParameterSpec spec = numeric(0, 1, std::numeric_limits<int>::max(), "dB");
    // The 63 characters are "0." and 61 zeros. The unit is added after the cut, so it survives
    // whole and the full text is longer than 63. Writing out all the decimals first would take
    // over two thousand million characters.
    const std::string expected = "0." + std::string(61, '0') + " dB";
    EXPECT_EQ(formatParameter(spec, 0.0), expected);
    // -1e-70 is not zero, but its first 63 characters are: the cut text loses its sign.
    EXPECT_EQ(formatParameter(spec, -1e-70), "0." + std::string(60, '0') + " dB");
    // The digits are exact: 0.1 is 0.1000000000000000055511151231257827...
    EXPECT_EQ(formatParameter(numeric(0, 1, 100), 0.1),
              "0.1000000000000000055511151231257827021181583404541015625000000");
}

// `name` is printed when a row fails; several rows share the same spec, so the text alone would
// not identify them.
struct ParseCase {
    const char* name;
    ParameterSpec spec;
    const char* text;
    bool ok;
    double value;  // when ok
};

// Labels are tried first and must match whole, and only then is the text read as a number. "High"
// gives 3 + 1 = 4, while " On" matches no label and does not begin a number, so it fails. A number
// is clamped after conversion: "12 dB" reads as 12 and becomes 10.
TEST(ParseParameter, CasesOfLabelsNumbersAndClamping) {
    const ParameterSpec offOn = labelled({"Off", "On"});
    ParameterSpec shifted = labelled({"Low", "High"});
    shifted.min = 3;
    shifted.max = 4;
    const ParseCase cases[] = {
        {"label gives its index", offOn, "On", true, 1},
        {"label index counts from min", shifted, "High", true, 4},
        {"labels are compared with case", offOn, "on", false, 0},
        {"labels are not trimmed", offOn, " On", false, 0},
        {"number on a labelled control is not rounded", offOn, "0.6", true, 0.6},
        {"number above max clamps", numeric(0, 10, 1, "dB"), "12 dB", true, 10},
        {"number below min clamps", numeric(-5, 5, 1), "-9", true, -5},
        {"unit alone converts nothing", numeric(0, 10, 1, "dB"), "dB", false, 0},
        {"empty text converts nothing", numeric(0, 10, 1), "", false, 0},
        {"leading blanks are skipped", numeric(0, 10, 1), "  2.5dB", true, 2.5},
        {"hexadecimal", numeric(0, 100, 1), "0x10", true, 16},
        {"exponent", numeric(0, 1000, 1), "2e2 Hz", true, 200},
        {"infinity clamps to max", numeric(0, 10, 1), "inf", true, 10},
        {"negative infinity clamps to min", numeric(-3, 10, 1), "-Infinity", true, -3},
        {"NaN becomes max", numeric(-3, 10, 1), "nan", true, 10},
        {"NaN on a labelled control becomes max", offOn, "NAN", true, 1},
        {"a comma ends the number", numeric(0, 10, 1), "3,5", true, 3},
    };
    for (const ParseCase& c : cases) {
        // No row expects -123, so the second check also proves that a refused text leaves `out`
        // untouched.
        double out = -123;
        EXPECT_EQ(parseParameter(c.spec, c.text, out), c.ok) << c.name;
        EXPECT_EQ(out, c.ok ? c.value : -123) << c.name;
    }
}

TEST(ParameterText, FormatAndParseIgnoreTheProcessLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing (scripts/setup installs it)";
    const std::string text = formatParameter(numeric(0, 10, 2, "dB"), 3.14159);
    double parsed = 0;
    const bool ok = parseParameter(numeric(0, 10, 2), "0.5", parsed);
    char localised[16];
    // A probe with the C library's own formatting: it must show a comma, or the results above were
    // not made under the German locale.
    std::snprintf(localised, sizeof localised, "%.1f", 0.5);
    // Has to come before the first check below, because a failed ASSERT leaves the function and
    // the locale applies to the whole process.
    std::setlocale(LC_ALL, "C");

    ASSERT_STREQ(localised, "0,5") << "the locale did not take effect";
    EXPECT_EQ(text, "3.14 dB");
    EXPECT_TRUE(ok);
    EXPECT_EQ(parsed, 0.5);
}

TEST(FindParameter, ReturnsTheFirstExactMatchOrNull) {
    Project project;
    // numeric gives each control the id "p", so the ids are set one by one afterwards.
    project.parameters = {numeric(0, 1, 2), numeric(0, 2, 2), numeric(0, 3, 2)};
    project.parameters[0].id = "cutoff";
    project.parameters[1].id = "drive";
    project.parameters[2].id = "drive";  // only a hand-built project has duplicates
    ASSERT_NE(project.findParameter("drive"), nullptr);
    // Compares addresses, not contents: the result points into the project's own vector, and only
    // the address tells the first "drive" from the second. Such a pointer stays valid only until
    // the vector reallocates or is replaced.
    EXPECT_EQ(project.findParameter("drive"), &project.parameters[1]);
    EXPECT_EQ(project.findParameter("cutoff"), &project.parameters[0]);
    EXPECT_EQ(project.findParameter("Cutoff"), nullptr);  // case matters
    EXPECT_EQ(project.findParameter("cutof"), nullptr);
    EXPECT_EQ(project.findParameter(""), nullptr);
}

}  // namespace
}  // namespace orvane

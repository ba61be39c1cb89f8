/*
 * Compares exact texts for ordinary, special and extreme doubles, then for whole set lines.
 */
#include "studio/src/remote/value_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace orvane_studio::remote {
namespace {

TEST(ValueText, ShortestFixedTextThatReadsBack) {
    const double inf = std::numeric_limits<double>::infinity();
    // The sum 0.1 + 0.2 is a different double from 0.3, so its shortest text needs 17 digits.
    const std::pair<double, std::string> cases[] = {
        {0.5, "0.5"},
        {1.0, "1"},
        {-0.0, "-0"},
        {0.0, "0"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {50.0, "50"},
        {std::nan(""), "NaN"},
        {-std::nan(""), "NaN"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(value_text(value), text) << text;
}

TEST(ValueText, ExtremesFitTheBuffer) {
    const std::string largest = value_text(DBL_MAX);
    EXPECT_EQ(largest.size(), 309u);
    // These 17 digits are enough to identify the largest double; the places after them are only
    // required to be digits.
    EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
    EXPECT_EQ(largest.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(value_text(-DBL_MAX).size(), 310u);

    const std::string smallest = value_text(-std::numeric_limits<double>::denorm_min());
    // The value is near 4.94e-324 and a single 5 already reads back as it: with sign and "0." the
    // text takes 1 + 2 + 324 = 327 characters.
    EXPECT_EQ(smallest, "-0." + std::string(323, '0') + "5");
    EXPECT_LE(smallest.size(), kValueTextCapacity);
    EXPECT_EQ(std::strtod(smallest.c_str(), nullptr), -std::numeric_limits<double>::denorm_min());
}

TEST(ValueText, SetLines) {
    EXPECT_EQ(set_line("cutoff", 0.5), "set cutoff 0.5\n");
    EXPECT_EQ(set_line("width", 50), "set width 50\n");
    EXPECT_EQ(set_line("width", std::nan("")), "set width NaN\n");
}

}  // namespace
}  // namespace orvane_studio::remote

// Locale-free number text: the results of printf and strtod in the "C" locale,
// whatever locale the host process runs under.
#pragma once

#include <string>

namespace orvane {

// As printf("%g") with `precision` significant digits (an output stream's default).
std::string formatGeneral(double value, int precision = 6);

// As printf("%.*f", decimals, value).
std::string formatFixed(double value, int decimals);

// The first `maxLength` characters of printf("%.*f", decimals, value), at a
// cost that does not grow with `decimals`: past the digits that write a double
// exactly only zeros follow, and no more of them are made than the cut keeps.
// Negative decimals print none.
std::string formatFixedCut(double value, int decimals, size_t maxLength);

// As strtod on `text`: leading white space, sign, decimal and exponent forms,
// hexadecimal, inf and nan. Returns the number of characters converted (0 when
// none) and stores the number in `out` only when something converted.
size_t parseNumberPrefix(const std::string& text, double& out);

}  // namespace orvane

// Locale-free number text. std::to_chars with a precision gives printf's digits
// and std::from_chars strtod's correctly rounded values; the prefix rules of
// strtod (white space, sign, hexadecimal, inf, nan) are applied here.
#include "engine/project/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace orvane {

namespace {

// Beyond this many digits after the point every double is written exactly (its
// binary fraction ends within 1074 decimal places), so further digits are zeros.
constexpr int kExactDecimals = 1100;

std::string toChars(double value, std::chars_format format, int precision) {
    // Largest fixed form: sign, 309 integer digits, point, `precision` digits.
    std::string text(static_cast<size_t>(precision) + 330, '\0');
    for (;;) {
        auto [end, ec] =
            std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
        if (ec == std::errc()) {
            text.resize(static_cast<size_t>(end - text.data()));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text` continues at `pos` with `word` (lower case), ignoring case.
bool hasWord(const std::string& text, size_t pos, const char* word) {
    for (size_t i = 0; word[i] != '\0'; ++i) {
        if (pos + i >= text.size() || lower(text[pos + i]) != word[i]) return false;
    }
    return true;
}

// The extent of a digit string with an optional point: [pos, end) and whether any
// digit occurred. `digits` counts digits before the point once the first non-zero
// digit was seen; `leadingZeros` counts zeros after the point before any non-zero
// digit (both feed the magnitude estimate for out-of-range results).
struct Mantissa {
    size_t end = 0;
    bool any = false;
    long long intDigits = 0;
    long long leadingFracZeros = 0;
    bool nonZero = false;
};

Mantissa scanMantissa(const std::string& text, size_t pos, bool (*digit)(char)) {
    Mantissa m;
    size_t i = pos;
    while (i < text.size() && digit(text[i])) {
        if (text[i] != '0') m.nonZero = true;
        if (m.nonZero) ++m.intDigits;
        m.any = true;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        bool fracAny = false;
        while (j < text.size() && digit(text[j])) {
            if (text[j] != '0') m.nonZero = true;
            if (!m.nonZero) ++m.leadingFracZeros;
            fracAny = true;
            ++j;
        }
        if (m.any || fracAny) {
            m.any = true;
            i = j;
        }
    }
    m.end = i;
    return m;
}

// An exponent marker followed by an optionally signed decimal number; returns the
// end of the exponent (or `pos` when there is none) and its value, saturated.
size_t scanExponent(const std::string& text, size_t pos, char marker, long long& value) {
    value = 0;
    if (pos >= text.size() || lower(text[pos]) != marker) return pos;
    size_t i = pos + 1;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i])) return pos;
    while (i < text.size() && isDigit(text[i])) {
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000'000LL);
        ++i;
    }
    if (negative) value = -value;
    return i;
}

}  // namespace

std::string formatGeneral(double value, int precision) {
    if (precision < 0) precision = 6;
    return toChars(value, std::chars_format::general, std::min(precision, kExactDecimals));
}

std::string formatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 6;
    std::string text = toChars(value, std::chars_format::fixed, std::min(decimals, kExactDecimals));
    if (decimals > kExactDecimals && std::isfinite(value))
        text.append(decimals - kExactDecimals, '0');
    return text;
}

std::string formatFixedCut(double value, int decimals, size_t maxLength) {
    decimals = std::max(decimals, 0);
    std::string text = toChars(value, std::chars_format::fixed, std::min(decimals, kExactDecimals));
    if (decimals > kExactDecimals && std::isfinite(value) && text.size() < maxLength)
        text.append(std::min<size_t>(static_cast<size_t>(decimals - kExactDecimals),
                                     maxLength - text.size()),
                    '0');
    if (text.size() > maxLength) text.resize(maxLength);
    return text;
}

size_t parseNumberPrefix(const std::string& text, double& out) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const double sign = negative ? -1.0 : 1.0;

    if (hasWord(text, i, "inf")) {
        out = sign * std::numeric_limits<double>::infinity();
        return i + (hasWord(text, i, "infinity") ? 8 : 3);
    }
    if (hasWord(text, i, "nan")) {
        size_t end = i + 3;
        if (end < text.size() && text[end] == '(') {
            size_t j = end + 1;
            while (j < text.size() && (isAlnum(text[j]) || text[j] == '_')) ++j;
            if (j < text.size() && text[j] == ')') end = j + 1;
        }
        out = std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
        return end;
    }

    const bool hex = i + 1 < text.size() && text[i] == '0' && lower(text[i + 1]) == 'x';
    if (hex) {
        Mantissa m = scanMantissa(text, i + 2, isHexDigit);
        if (m.any) {
            long long exponent = 0;
            size_t end = scanExponent(text, m.end, 'p', exponent);
            double magnitude = 0;
            auto [ptr, ec] = std::from_chars(text.data() + i + 2, text.data() + end, magnitude,
                                             std::chars_format::hex);
            if (ec == std::errc::result_out_of_range) {
                long long bits =
                    exponent + 4 * (m.intDigits > 0 ? m.intDigits : -m.leadingFracZeros);
                magnitude = bits > 0 ? std::numeric_limits<double>::infinity() : 0.0;
            }
            out = sign * magnitude;
            return end;
        }
        // "0x" without a hexadecimal digit: only the zero converts.
    }

    Mantissa m = scanMantissa(text, i, isDigit);
    if (!m.any) return 0;
    long long exponent = 0;
    size_t end = scanExponent(text, m.end, 'e', exponent);
    double magnitude = 0;
    auto [ptr, ec] =
        std::from_chars(text.data() + i, text.data() + end, magnitude, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        long long digits = exponent + (m.intDigits > 0 ? m.intDigits : -m.leadingFracZeros);
        magnitude = digits > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    out = sign * magnitude;
    return end;
}

}  // namespace orvane

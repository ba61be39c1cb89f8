#include "plugin/live/remote_lines.h"

#include <charconv>
#include <limits>

namespace orvane::plugin {
namespace {

// White space as the C locale's isspace knows it.
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A number at the start of `text` after optional white space, as the C
// library's text-to-double reads it in the C locale (decimal and the
// infinity and not-a-number words; a leading plus sign allowed).
bool leadingNumber(std::string_view text, double& value) {
    size_t at = 0;
    while (at < text.size() && isCSpace(text[at])) ++at;
    if (at < text.size() && text[at] == '+') {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) return false;
    }
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    double parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (end == first) return false;
    // Decimal numbers only: "0x1p-1" is hexadecimal, not a zero followed by text.
    const std::string_view digits(first, static_cast<size_t>(end - first));
    if (end != last && (*end == 'x' || *end == 'X') && (digits == "0" || digits == "-0"))
        return false;
    // Out of range: the C library answers with infinity or zero of the sign.
    if (error == std::errc::result_out_of_range) {
        const bool negative = *first == '-';
        // from_chars leaves the value alone; decide by the exponent's sign.
        const size_t e = digits.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        parsed = tiny ? (negative ? -0.0 : 0.0)
                      : (negative ? -std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::infinity());
    } else if (error != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

bool parseSetLine(std::string_view line, RemoteMove& move) {
    if (line.size() < 5 || line.substr(0, 4) != "set ") return false;
    const size_t blank = line.find(' ', 4);
    if (blank == std::string_view::npos) return false;
    double value = 0;
    if (!leadingNumber(line.substr(blank + 1), value)) return false;
    move.id.assign(line.substr(4, blank - 4));
    move.value = value;
    return true;
}

bool RemoteLineBuffer::append(const char* bytes, std::size_t count, std::vector<RemoteMove>& out) {
    std::string_view incoming(bytes, count);
    size_t from = 0;
    for (;;) {
        const size_t newline = incoming.find('\n', from);
        if (newline == std::string_view::npos) break;
        std::string_view line = incoming.substr(from, newline - from);
        if (!pending_.empty()) {
            pending_.append(line);
            line = pending_;
        }
        if (line.size() > kMaxPending) {
            std::string().swap(pending_);
            return false;
        }
        RemoteMove move;
        if (parseSetLine(line, move)) out.push_back(std::move(move));
        pending_.clear();
        from = newline + 1;
    }
    const size_t rest = incoming.size() - from;
    if (pending_.size() + rest > kMaxPending) {
        std::string().swap(pending_);
        return false;
    }
    pending_.append(incoming.substr(from));
    return true;
}

void RemoteLineBuffer::clear() { pending_.clear(); }

}  // namespace orvane::plugin

/*
 * Turns the text curl printed into values. For a single call, parse_reply cuts the output in two,
 * gives the tail to read_status and the rest to parse_answer; for a batch, output_lines returns
 * one view per line. Those views point into the caller's text, which must outlive them.
 */
#include "studio/src/account/reply.h"

#include "studio/src/account/service_json.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::account {

std::optional<std::uint16_t> read_status(std::string_view text) {
    text = text::trim_white_space(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so value never passes 655359 and cannot wrap, however long the
        // text: "70000" is refused at its fifth digit.
        if (value > 65535) return std::nullopt;
    }
    // curl prints 000 when it got no HTTP answer, so zero counts as no reply.
    if (value == 0) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<Reply> parse_reply(std::string_view output) {
    const std::size_t last = output.rfind('\n');
    const std::string_view body = last == std::string_view::npos ? "" : output.substr(0, last);
    const std::string_view status_text =
        last == std::string_view::npos ? output : output.substr(last + 1);
    const auto status = read_status(status_text);
    if (!status) return std::nullopt;
    return Reply{*status, parse_answer(body)};
}

std::vector<std::string_view> output_lines(std::string_view output) {
    std::vector<std::string_view> lines;
    // A final line break adds no extra entry: "200\n\n" gives "200" and "", not a third line.
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        lines.push_back(text::trim_white_space(line));
        if (end == std::string_view::npos) break;
        output.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace orvane_studio::account

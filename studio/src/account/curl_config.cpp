/*
 * Builds the option text that curl reads as its configuration, one option per line. Each builder
 * starts a Lines object, which writes the protocol limit first, then appends fixed options with
 * raw and caller-supplied text with value, and ends with done. A refused value only sets a flag,
 * so the builders carry on without checks and done turns the flag into an empty result.
 */
#include "studio/src/account/curl_config.h"

namespace orvane_studio::account {
namespace {

// Collects "name = quoted(value)" lines; one refused value spoils the whole.
class Lines {
public:
    explicit Lines(const Endpoint& endpoint) { raw("proto = \"" + endpoint.proto + "\""); }

    void raw(const std::string& line) { text_ += line + "\n"; }

    void value(std::string_view name, std::string_view value) {
        const auto q = quoted(value);
        if (!q)
            ok_ = false;
        else
            raw(std::string(name) + " = " + *q);
    }

    // Callable only on an rvalue, hence the std::move(lines) in the builders: the text is moved
    // out and the object is spent afterwards.
    std::optional<std::string> done() && {
        if (!ok_) return std::nullopt;
        return std::move(text_);
    }

private:
    std::string text_;
    bool ok_ = true;
};

}  // namespace

std::vector<std::string> curl_arguments() { return {"-q", "-K", "-"}; }

std::optional<std::string> quoted(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative; without the cast it would
        // compare below 0x20 and be refused.
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        // Each input character is looked at once, so the backslash put before a quote is not
        // doubled in its turn.
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    out += '"';
    return out;
}

std::optional<std::string> request_config(const Endpoint& endpoint, std::string_view method,
                                          std::string_view path, std::uint32_t timeout_seconds,
                                          const std::optional<std::string>& token,
                                          const std::optional<std::string>& body_line) {
    Lines lines(endpoint);
    lines.value("url", endpoint.base + std::string(path));
    lines.value("request", method);
    lines.raw("silent");
    lines.raw("show-error");
    lines.raw("max-time = " + std::to_string(timeout_seconds));
    // The line break before the status sets it apart from the body; parse_reply cuts at the last
    // one, so breaks inside the body do no harm.
    lines.raw("write-out = \"\\n%{http_code}\"");
    if (token) lines.value("header", "Authorization: Bearer " + *token);
    if (body_line) {
        lines.value("header", "Content-Type: application/json");
        lines.value("data-binary", *body_line);
    }
    return std::move(lines).done();
}

std::optional<std::string> upload_config(
    const Endpoint& endpoint, const std::string& token,
    const std::vector<std::pair<std::string, std::string>>& batch) {
    Lines lines(endpoint);
    lines.raw("silent");
    lines.raw("max-time = 900");
    // Written after each transfer, so a batch of three files prints three status lines for
    // output_lines to split.
    lines.raw("write-out = \"%{http_code}\\n\"");
    lines.value("header", "Authorization: Bearer " + token);
    lines.value("header", "Content-Type: application/octet-stream");
    // curl pairs the first url with the first upload-file and output, the second with the second,
    // and so on, so each pass must add all three.
    for (const auto& [path, file] : batch) {
        lines.value("url", endpoint.base + path);
        lines.value("upload-file", file);
        // Drops the answer's body, which would otherwise mix with the status lines on standard
        // output.
        lines.value("output", "/dev/null");
    }
    return std::move(lines).done();
}

std::optional<std::string> download_config(const Endpoint& endpoint, std::string_view path,
                                           const std::string& token, std::uint64_t max_size) {
    Lines lines(endpoint);
    lines.value("url", endpoint.base + std::string(path));
    lines.raw("silent");
    lines.raw("max-time = 300");
    lines.raw("max-filesize = " + std::to_string(max_size));
    // Sends the status to standard error, so that standard output holds nothing but the downloaded
    // bytes.
    lines.raw("write-out = \"%{stderr}%{http_code}\"");
    lines.value("header", "Authorization: Bearer " + token);
    return std::move(lines).done();
}

}  // namespace orvane_studio::account

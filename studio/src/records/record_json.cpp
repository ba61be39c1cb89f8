#include "studio/src/records/record_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/project/utf8_text.h"

namespace orvane_studio {

RecordJson f32_json(float value) {
    if (!std::isfinite(value)) return nullptr;
    // The float's shortest decimal form has at most 9 significant digits, so the
    // double nearest to it prints as the same digits.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text - 1, value);
    *written.ptr = '\0';
    return std::strtod(text, nullptr);
}

RecordJson f32s_json(std::span<const float> values) {
    RecordJson list = RecordJson::array();
    for (float v : values) list.push_back(f32_json(v));
    return list;
}

RecordJson optional_text_json(const std::optional<std::string>& text) {
    return text ? RecordJson(*text) : RecordJson(nullptr);
}

namespace {

// The digits of a number and the power of ten of its last digit.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The shortest digits that read back as `value`, from to_chars' scientific
// form ("d.ddde+XX"). `value` is finite and not negative.
template <typename T>
Decimal shortestDigits(T value) {
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string_view form(text, static_cast<std::size_t>(written.ptr - text));
    const std::size_t e = form.find('e');
    Decimal decimal;
    for (char c : form.substr(0, e))
        if (c != '.') decimal.digits.push_back(c);
    int power = 0;
    std::from_chars(form.data() + e + (form[e + 1] == '+' ? 2 : 1), form.data() + form.size(),
                    power);
    decimal.exponent = power - static_cast<int>(decimal.digits.size()) + 1;
    return decimal;
}

// The digits laid out as the JSON library writes numbers: plain from 1e-5 up
// to 1e15 (a whole number with ".0"), otherwise with an exponent of at least
// two digits ("1e-06", "3.4028235e+38").
void appendLaidOut(std::string& out, const Decimal& decimal) {
    const std::string& d = decimal.digits;
    const int k = static_cast<int>(d.size());
    const int n = k + decimal.exponent;  // digits before the decimal point
    if (k <= n && n <= 15) {
        out += d;
        out.append(static_cast<std::size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 15) {
        out.append(d, 0, static_cast<std::size_t>(n));
        out += '.';
        out.append(d, static_cast<std::size_t>(n));
    } else if (-4 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += d;
    } else {
        out += d[0];
        if (k > 1) {
            out += '.';
            out.append(d, 1);
        }
        const int power = n - 1;
        out += power < 0 ? "e-" : "e+";
        const std::string digits = std::to_string(power < 0 ? -power : power);
        if (digits.size() < 2) out += '0';
        out += digits;
    }
}

// A number that holds a 32-bit float's shortest text (as f32_json makes it)
// is written with that text; any other with the double's own shortest one.
void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (std::signbit(value)) out += '-';
    const double magnitude = std::fabs(value);
    const Decimal asFloat = shortestDigits(static_cast<float>(magnitude));
    std::string text = asFloat.digits + "e" + std::to_string(asFloat.exponent);
    if (std::strtod(text.c_str(), nullptr) == magnitude)
        appendLaidOut(out, asFloat);
    else
        appendLaidOut(out, shortestDigits(magnitude));
}

// A byte the JSON writer escapes in a string: the quote, the backslash and the
// control characters.
bool escaped(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The JSON writer's text of a string: valid UTF-8 is copied in runs between
// the bytes it escapes, with the same escapes; other text goes through the
// writer, which replaces what is not UTF-8.
void appendText(std::string& out, const std::string& text) {
    if (!orvane::isValidUtf8(text)) {
        out += RecordJson(text).dump(-1, ' ', false, RecordJson::error_handler_t::replace);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!escaped(c)) continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(text, run, std::string::npos);
    out += '"';
}

void append(std::string& out, const RecordJson& value) {
    switch (value.type()) {
        case RecordJson::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                appendText(out, key);
                out += ':';
                append(out, member);
            }
            out += '}';
            return;
        }
        case RecordJson::value_t::array: {
            out += '[';
            bool first = true;
            for (const RecordJson& element : value) {
                if (!first) out += ',';
                first = false;
                append(out, element);
            }
            out += ']';
            return;
        }
        case RecordJson::value_t::string:
            appendText(out, value.get_ref<const std::string&>());
            return;
        case RecordJson::value_t::number_float:
            appendNumber(out, value.get<double>());
            return;
        default:  // null, booleans, integers
            out += value.dump();
            return;
    }
}

// Parse events of a JSON text written straight out as the record writer
// writes the value they make.
class Rewriter {
public:
    explicit Rewriter(std::string& out) : out_(out) {}

    bool null() {
        value();
        out_ += "null";
        return true;
    }
    bool boolean(bool v) {
        value();
        out_ += v ? "true" : "false";
        return true;
    }
    bool number_integer(std::int64_t v) {
        value();
        out_ += std::to_string(v);
        return true;
    }
    bool number_unsigned(std::uint64_t v) {
        value();
        out_ += std::to_string(v);
        return true;
    }
    bool number_float(double v, const std::string&) {
        value();
        appendNumber(out_, v);
        return true;
    }
    bool string(std::string& v) {
        value();
        appendText(out_, v);
        return true;
    }
    bool binary(std::vector<std::uint8_t>&) { return false; }
    bool start_object(std::size_t) {
        value();
        out_ += '{';
        empty_.push_back(true);
        return true;
    }
    bool key(std::string& k) {
        if (!empty_.back()) out_ += ',';
        empty_.back() = false;
        appendText(out_, k);
        out_ += ':';
        keyed_ = true;
        return true;
    }
    bool end_object() {
        out_ += '}';
        empty_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        value();
        out_ += '[';
        empty_.push_back(true);
        return true;
    }
    bool end_array() {
        out_ += ']';
        empty_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    // Before a value: the comma after an array's previous element.
    void value() {
        if (keyed_) {
            keyed_ = false;
        } else if (!empty_.empty()) {
            if (!empty_.back()) out_ += ',';
            empty_.back() = false;
        }
    }

    std::string& out_;
    std::vector<bool> empty_;  // per open object or array: nothing written in it yet
    bool keyed_ = false;       // a member's key was written and its value is next
};

}  // namespace

std::string write_record(const RecordJson& record) {
    std::string out;
    append(out, record);
    return out;
}

std::string rewrite_record(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    Rewriter rewriter(out);
    if (!RecordJson::sax_parse(json.begin(), json.end(), &rewriter)) return "null";
    return out;
}

std::string with_member_text(std::string record, std::string_view key, std::string_view json) {
    record.pop_back();  // the closing brace
    if (record.size() > 1) record += ',';
    appendText(record, std::string(key));
    record += ':';
    record += json;
    record += '}';
    return record;
}

}  // namespace orvane_studio

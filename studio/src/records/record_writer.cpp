/*
 * Builds one JSON object as text by appending to a single string, with no document tree for the
 * object itself. Each member call writes its key first and then its value, so members come out in
 * call order, and finish adds the closing brace. Strings and ready JSON values go through
 * nlohmann's dump, floats through a variant of it that stores 32-bit floats, and integers through
 * std::to_string.
 */
#include "studio/src/records/record_writer.h"

#include <cmath>
#include <map>

namespace orvane_studio {
namespace {

using nlohmann::json;

// Text the page can always read: invalid UTF-8 becomes U+FFFD instead of failing.
void append_json(std::string& out, const json& value) {
    out += value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Scalars of this JSON type are written as 32-bit floats, in the shortest form
// that reads back as the same float (0.1f as 0.1, 48000.0f as 48000.0).
using Float32Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                         std::uint64_t, float>;

}  // namespace

void RecordWriter::key(std::string_view name) {
    // The text starts as "{", so a length of 1 means that no member has been written and no comma
    // is due.
    if (out_.size() > 1) out_ += ',';
    append_json(out_, json(name));
    out_ += ':';
}

void RecordWriter::f32_element(float value) {
    if (std::isfinite(value))
        out_ += Float32Json(value).dump();
    else
        out_ += "null";
}

RecordWriter& RecordWriter::text(std::string_view name, std::string_view value) {
    key(name);
    append_json(out_, json(value));
    return *this;
}

RecordWriter& RecordWriter::optional_text(std::string_view name,
                                          const std::optional<std::string>& value) {
    if (value) return text(name, *value);
    key(name);
    out_ += "null";
    return *this;
}

RecordWriter& RecordWriter::texts(std::string_view name, const std::vector<std::string>& values) {
    return value(name, json(values));
}

RecordWriter& RecordWriter::f32(std::string_view name, float value) {
    key(name);
    f32_element(value);
    return *this;
}

RecordWriter& RecordWriter::f32s(std::string_view name, std::span<const float> values) {
    key(name);
    out_ += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out_ += ',';
        f32_element(values[i]);
    }
    out_ += ']';
    return *this;
}

RecordWriter& RecordWriter::i32(std::string_view name, std::int32_t value) {
    key(name);
    out_ += std::to_string(value);
    return *this;
}

RecordWriter& RecordWriter::u64(std::string_view name, std::uint64_t value) {
    key(name);
    out_ += std::to_string(value);
    return *this;
}

RecordWriter& RecordWriter::value(std::string_view name, const nlohmann::json& value) {
    key(name);
    append_json(out_, value);
    return *this;
}

RecordWriter& RecordWriter::optional_value(std::string_view name,
                                           const std::optional<nlohmann::json>& value) {
    // The parameter hides the method of the same name, hence this->.
    return this->value(name, value ? *value : json(nullptr));
}

std::string RecordWriter::finish() {
    out_ += '}';
    // The opening brace is not put back, so the writer cannot start a second object.
    return std::move(out_);
}

}  // namespace orvane_studio

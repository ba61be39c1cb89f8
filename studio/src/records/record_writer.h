// The one JSON writer of the records that commands answer the page with: one
// compact object whose members appear in the order they are written.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_studio {

class RecordWriter {
public:
    RecordWriter& text(std::string_view key, std::string_view value);
    // A string, or null when absent.
    RecordWriter& optional_text(std::string_view key, const std::optional<std::string>& value);
    RecordWriter& texts(std::string_view key, const std::vector<std::string>& values);
    // The shortest number that reads back as the same 32-bit float; null for NaN
    // and infinities.
    RecordWriter& f32(std::string_view key, float value);
    RecordWriter& f32s(std::string_view key, std::span<const float> values);
    RecordWriter& i32(std::string_view key, std::int32_t value);
    RecordWriter& u64(std::string_view key, std::uint64_t value);
    // The value as it is.
    RecordWriter& value(std::string_view key, const nlohmann::json& value);
    // The value, or null when absent.
    RecordWriter& optional_value(std::string_view key, const std::optional<nlohmann::json>& value);

    // Closes the object and hands over its text; the writer is used up.
    std::string finish();

private:
    void key(std::string_view name);
    void f32_element(float value);

    std::string out_ = "{";
};

}  // namespace orvane_studio

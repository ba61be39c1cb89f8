// The one JSON writer of the records that commands answer the page with, and the
// value forms the records share. A record is an ordered object: its members are
// written in the order the record adds them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane_studio {

using RecordJson = nlohmann::ordered_json;

// A 32-bit float as the number with the fewest digits that reads back as the
// same float (0.1f as 0.1, 48000.0f as 48000.0); null for NaN and infinities.
RecordJson f32_json(float value);
// An array of such numbers.
RecordJson f32s_json(std::span<const float> values);
// A string, or null when absent.
RecordJson optional_text_json(const std::optional<std::string>& text);

// Compact JSON text of a record. Numbers made by f32_json are written with
// the float's own shortest digits, every other number with the shortest
// digits of its double. Text that is not valid UTF-8 is written with U+FFFD in
// place of each bad sequence, so writing never fails.
std::string write_record(const RecordJson& record);

// The JSON text `json` from elsewhere written as write_record writes the value
// it parses to, without building that value: members keep the text's order,
// which is parsing's own for a text written from a sorted object with no key
// twice (as the GUI renderer's are). "null" for text that is not JSON.
std::string rewrite_record(std::string_view json);

// A record's text with the member `key` added last, its value the JSON text
// `json` as it is.
std::string with_member_text(std::string record, std::string_view key, std::string_view json);

}  // namespace orvane_studio

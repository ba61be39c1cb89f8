// The one JSON writer of the records that commands answer the page with, and the
// value forms the records share. A record is an ordered object: its members are
// written in the order the record adds them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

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

}  // namespace orvane_studio

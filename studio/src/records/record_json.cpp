#include "studio/src/records/record_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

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

std::string write_record(const RecordJson& record) {
    return record.dump(-1, ' ', false, RecordJson::error_handler_t::replace);
}

}  // namespace orvane_studio

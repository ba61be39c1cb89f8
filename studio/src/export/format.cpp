/*
 * Maps the formats to their fixed texts and reads them back from JSON, by name or as a list. A
 * reader reports a failure in its error field instead of throwing, and formats_from_json passes on
 * the error text of format_from_json unchanged. Lookup by name walks kFormats and compares with
 * name(), so the name table serves both directions.
 */
#include "studio/src/export/format.h"

namespace orvane_studio::export_ {
namespace {

// The three tables are indexed by the enum value and must keep its order: clap is 2 and gives
// "clap", "clap" and "CLAP".
constexpr std::string_view kNames[] = {"au", "vst3", "clap"};
constexpr std::string_view kExtensions[] = {"component", "vst3", "clap"};
constexpr std::string_view kInstallFolders[] = {"Components", "VST3", "CLAP"};
constexpr const char* kExpected = "expected one of `au`, `vst3`, `clap`";

// What the reader calls a value of the wrong kind.
std::string kind_of(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::string:
            // dump() already puts the string in double quotes, so no backticks are added: "clap"
            // reads as string "clap".
            return "string " + value.dump();
        case nlohmann::json::value_t::array:
            return "sequence";
        default:
            return "map";
    }
}

}  // namespace

std::string_view Format::name() const { return kNames[index()]; }

std::string_view Format::extension() const { return kExtensions[index()]; }

std::string_view Format::install_folder() const { return kInstallFolders[index()]; }

std::optional<Format> Format::from_name(std::string_view name) {
    for (Format format : kFormats) {
        if (format.name() == name) return format;
    }
    return std::nullopt;
}

FormatRead format_from_json(const nlohmann::json& value) {
    if (!value.is_string())
        return {std::nullopt, "invalid type: " + kind_of(value) + ", " + kExpected};
    // get_ref throws for a value that is not a string, so the check above must come first; the
    // reference spares a copy.
    const auto& name = value.get_ref<const std::string&>();
    if (auto format = Format::from_name(name)) return {format, {}};
    return {std::nullopt, "unknown variant `" + name + "`, " + kExpected};
}

FormatsRead formats_from_json(const nlohmann::json& value) {
    if (!value.is_array()) return {{}, "invalid type: " + kind_of(value) + ", expected a sequence"};
    FormatsRead read;
    for (const auto& element : value) {
        FormatRead one = format_from_json(element);
        // The first bad element discards the formats read before it: ["clap", "CLAP"] gives an
        // empty list and the error for `CLAP`. Order and duplicates of a good list are kept.
        if (!one.format) return {{}, std::move(one.error)};
        read.formats.push_back(*one.format);
    }
    return read;
}

}  // namespace orvane_studio::export_

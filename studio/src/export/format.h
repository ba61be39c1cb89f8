// The plug-in formats the studio installs: au, vst3 and clap, in this order
// wherever all of them are walked.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_studio::export_ {

class Format {
public:
    enum Value : std::uint8_t { au, vst3, clap };

    constexpr Format(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    std::size_t index() const { return value_; }
    // "au", "vst3", "clap": the format's name in JSON.
    std::string_view name() const;
    // "component", "vst3", "clap": the extension of its bundles.
    std::string_view extension() const;
    // "Components", "VST3", "CLAP": its folder under the plug-in folder.
    std::string_view install_folder() const;

    // Where the user's plug-ins of this format are installed; a relative path
    // when the home folder cannot be determined. One rule per platform.
    std::filesystem::path install_dir() const;

    // The format named exactly `name` (lower case), or none.
    static std::optional<Format> from_name(std::string_view name);

private:
    Value value_;
};

inline constexpr std::array<Format, 3> kFormats = {Format::au, Format::vst3, Format::clap};

// A format read from a JSON value, or the reader's error: "unknown variant
// `x`, expected one of `au`, `vst3`, `clap`" for another string, "invalid
// type: <kind>, expected one of ..." for another kind of value.
struct FormatRead {
    std::optional<Format> format;
    std::string error;
};
FormatRead format_from_json(const nlohmann::json& value);

// A list of formats read from a JSON array; the first error of an element,
// or "invalid type: <kind>, expected a sequence".
struct FormatsRead {
    std::vector<Format> formats;
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};
FormatsRead formats_from_json(const nlohmann::json& value);

}  // namespace orvane_studio::export_

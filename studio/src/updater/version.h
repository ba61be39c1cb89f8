// Semantic versions ("1.2.3", "1.0.0-beta.2", "1.0.0+build.5") and their order:
// a pre-release sorts below its release, and build metadata is ignored.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_studio::updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // the dot-separated identifiers after "-"

    // The version that `text` spells, or none when it is not a semantic version.
    static std::optional<Version> parse(std::string_view text);
};

std::strong_ordering operator<=>(const Version& a, const Version& b);
inline bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace orvane_studio::updater

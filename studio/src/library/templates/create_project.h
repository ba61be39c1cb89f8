// A new project from a template: a copy of the template folder in a new,
// uniquely named folder of the projects folder, with its own identity.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "studio/src/library/result.h"
#include "studio/src/library/templates/template_tree.h"

namespace orvane_studio::library {

// What makes a new identity differ from the last: the system clock, read once
// for the id and once more for the AU subtype, and the process id.
struct IdentitySource {
    std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
    std::uint32_t process_id;

    // The system clock and this process's id.
    static IdentitySource system();
};

// The name with Unicode white space removed from both ends; "My Plugin" when
// nothing is left.
std::string project_name(std::string_view name);

// The name's folder name: every "/", ":" and "\" replaced by "-".
std::string folder_name(std::string_view name);

// The id slug: ASCII letters lower-cased and digits kept, every other
// character a separator; the pieces joined by "-"; "plugin" when none is left.
// "My Plugin" gives my-plugin, "Über Synth 2" ber-synth-2.
std::string slug(std::string_view name);

// One xorshift step over the clock reading (nanoseconds since 1970, wrapping;
// the golden-ratio constant alone before 1970) mixed with the process id.
std::uint64_t identity_bits(std::chrono::system_clock::time_point now, std::uint32_t process_id);

// The id number of a reading: the low 32 bits, in lower-case hexadecimal
// without leading zeros.
std::string id_number(std::uint64_t bits);

// The AU subtype of a reading: one upper-case letter and three lower-case ones.
std::string au_subtype(std::uint64_t bits);

// Creates the project and answers its folder's full path as displayed.
// `template_id` must name a template folder (template_folder); anything else
// answers "unknown template '<id>'" and creates nothing, not even the projects
// folder. The product gets the name (trimmed), the vendor as passed, version
// "1.0.0", the id "com.orvane.user.<slug>.<number>" and the AU codes {"Orvn",
// subtype}; everything else stays as the template has it. Other failures
// answer the system's or the JSON library's text and leave the new folder as
// far as it got.
Result<std::string> create_project(std::string_view template_id, std::string_view name,
                                   std::string_view vendor);

// The same with the projects folder, the template tree and the identity source
// given.
Result<std::string> create_project_in(const std::filesystem::path& projects, const TreeEntry& root,
                                      std::string_view template_id, std::string_view name,
                                      std::string_view vendor, const IdentitySource& source);

}  // namespace orvane_studio::library

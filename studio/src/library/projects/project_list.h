// The projects of the projects folder as the page's project browser lists them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane_studio::library {

// One project of the list.
struct ProjectEntry {
    std::string dir;             // full path of the project folder, as displayed
    std::string name;            // the product's "name" when it is a string, else "Untitled"
    std::string description;     // the product's "description" when it is a string, else ""
    std::uint64_t modified = 0;  // project.json's modification time in whole seconds since
                                 // 1970; 0 when unreadable or earlier

    // {"dir", "name", "description", "modified"}, in this order.
    std::string to_json() const;
    bool operator==(const ProjectEntry&) const = default;
};

// Every entry of `folder` (one level, hidden names included) whose
// project.json reads as strict JSON, newest first; entries modified in the
// same second keep the order in which the folder lists them. A folder that
// cannot be listed gives the empty list; a broken project is left out.
std::vector<ProjectEntry> list_projects_in(const std::filesystem::path& folder);

// The projects of projects_dir().
std::vector<ProjectEntry> list_projects();

}  // namespace orvane_studio::library

// The templates as the page offers them for a new project, and the copy of a
// template folder into a project folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "studio/src/library/result.h"
#include "studio/src/library/templates/template_tree.h"

namespace orvane_studio::library {

// One template of the list.
struct TemplateEntry {
    std::string id;           // the template folder's name
    std::string name;         // the product's "name" when it is a string, else ""
    std::string description;  // the product's "description" when it is a string, else ""
    bool instrument =
        false;  // an instrument module in the graph, or "editor" {"kind": "instrument"}

    // {"id", "name", "description", "instrument"}, in this order.
    std::string to_json() const;
    bool operator==(const TemplateEntry&) const = default;
};

// The entry of one child of the tree root; none for a file, a folder whose name
// is not UTF-8, one without a project.json file, or one whose project.json is
// not strict JSON.
std::optional<TemplateEntry> template_entry(const TreeEntry& entry);

// template_entry over the children of `root`, sorted by id in ascending byte order.
std::vector<TemplateEntry> list_templates(const TreeEntry& root = TEMPLATES);

// The template folder of that id: only the name of a folder directly under the
// root ("analog"), never a deeper path ("timbre/assets"), a file, "" or ".".
const TreeEntry* template_folder(std::string_view id, const TreeEntry& root = TEMPLATES);

// Copies every entry below the template folder into `destination` (which
// exists), paths taken relative to the template folder (timbre/assets/knob.svg
// becomes assets/knob.svg); folders are made with their missing parents and
// files replace what is there. The first failure stops the copy with the
// system's text.
Failure extract(const TreeEntry& folder, const std::filesystem::path& destination);

}  // namespace orvane_studio::library

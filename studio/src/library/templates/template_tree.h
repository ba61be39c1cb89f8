// The project templates compiled into the studio: a read-only tree of folders
// and files made at build time from the repository's studio/resources folder
// (template_table_tool.cpp writes the table). The tree root holds one folder
// per template, named by the template id.
#pragma once

#include <span>
#include <string_view>

namespace orvane_studio::library {

struct TreeEntry {
    std::string_view path;  // relative to the tree root, "/" between components; "" for the root
    bool folder = false;
    std::span<const TreeEntry> children;  // a folder's entries, in ascending byte order of name
    std::string_view bytes;               // a file's content

    // The last component of the path.
    std::string_view name() const {
        const size_t slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }
};

// The root of the template tree.
extern const TreeEntry TEMPLATES;

}  // namespace orvane_studio::library

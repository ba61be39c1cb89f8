/*
 * Works on a template tree held in memory: children of its root become list entries, ids are
 * looked up among the same children, and a chosen folder is written out to disk. A child that
 * yields no entry is left out of the list without failing the rest. The lookup compares names
 * alone, so it can return a folder that the list leaves out.
 */
#include "studio/src/library/templates/template_list.h"

#include <algorithm>
#include <system_error>

#include "engine/project/utf8_text.h"
#include "studio/src/export/product.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/records/record_json.h"

namespace orvane_studio::library {
namespace {

// Each level is checked before it is read, so a missing or oddly typed "editor" answers false. A
// "kind" that is not a string simply compares unequal.
bool instrument_editor(const Json& project) {
    auto editor = project.find("editor");
    if (editor == project.end() || !editor->is_object()) return false;
    auto kind = editor->find("kind");
    return kind != editor->end() && *kind == "instrument";
}

Failure make_folders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return system_error_text(error);
    return std::nullopt;
}

// Entry paths are written from the tree root, so `base` stays the template's own path through the
// whole recursion. With base "timbre" (six characters) the cut is at 7, which also drops the
// slash; an empty base keeps paths whole.
Failure extract_below(const TreeEntry& folder, std::string_view base,
                      const std::filesystem::path& destination) {
    for (const TreeEntry& entry : folder.children) {
        const std::filesystem::path target =
            destination / entry.path.substr(base.empty() ? 0 : base.size() + 1);
        if (entry.folder) {
            if (auto failed = make_folders(target)) return failed;
            // Passing the entry's own path as base would flatten nested files into the
            // destination.
            if (auto failed = extract_below(entry, base, destination)) return failed;
        } else {
            if (auto failed = make_folders(target.parent_path())) return failed;
            if (auto failed = write_file(target, entry.bytes)) return failed;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string TemplateEntry::to_json() const {
    RecordJson record = RecordJson::object();
    record["id"] = id;
    record["name"] = name;
    record["description"] = description;
    record["instrument"] = instrument;
    return write_record(record);
}

std::optional<TemplateEntry> template_entry(const TreeEntry& entry) {
    if (!entry.folder || !orvane::isValidUtf8(entry.name())) return std::nullopt;
    auto file = std::find_if(entry.children.begin(), entry.children.end(), [](const TreeEntry& e) {
        return !e.folder && e.name() == "project.json";
    });
    if (file == entry.children.end()) return std::nullopt;
    Result<Json> project = parse_strict_json(file->bytes);
    if (!project.ok()) return std::nullopt;
    const Json& json = project.value();
    // Either sign is enough: a template whose graph has no instrument module still counts through
    // its editor kind.
    return TemplateEntry{std::string(entry.name()), product_string(json, "name", ""),
                         product_string(json, "description", ""),
                         export_::has_instrument(json) || instrument_editor(json)};
}

std::vector<TemplateEntry> list_templates(const TreeEntry& root) {
    std::vector<TemplateEntry> list;
    for (const TreeEntry& entry : root.children)
        if (std::optional<TemplateEntry> item = template_entry(entry)) list.push_back(*item);
    std::sort(list.begin(), list.end(),
              [](const TemplateEntry& a, const TemplateEntry& b) { return a.id < b.id; });
    return list;
}

// The pointer leads into `root` and is valid only as long as that tree is.
const TreeEntry* template_folder(std::string_view id, const TreeEntry& root) {
    for (const TreeEntry& entry : root.children)
        if (entry.folder && entry.name() == id) return &entry;
    return nullptr;
}

Failure extract(const TreeEntry& folder, const std::filesystem::path& destination) {
    return extract_below(folder, folder.path, destination);
}

}  // namespace orvane_studio::library

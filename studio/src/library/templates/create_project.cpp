/*
 * Turns a template folder into a new project on disk: the template is looked up, a free folder
 * name is found, the template is copied there, and the copied project.json is rewritten with its
 * own product identity. The trimmed name feeds the displayed name, the folder name and the id
 * slug, while clock readings mixed with the process id feed the id number and the AU subtype. Each
 * step that can fail returns its text at once, so later steps rely on the earlier ones having
 * succeeded.
 */
#include "studio/src/library/templates/create_project.h"

#include <unistd.h>

#include <system_error>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/library/assets/file_names.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/library/projects/projects_dir.h"
#include "studio/src/library/templates/template_list.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::library {
namespace {

constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ull;

// The NUL check comes first because the system would see only the part of the path before the NUL.
// A folder that already exists counts as success.
Failure make_folders(const std::filesystem::path& folder) {
    if (auto nul = nul_path_error(folder)) return nul;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return system_error_text(error);
    return std::nullopt;
}

}  // namespace

IdentitySource IdentitySource::system() {
    return {std::chrono::system_clock::now, static_cast<std::uint32_t>(::getpid())};
}

std::string project_name(std::string_view name) {
    const std::string_view trimmed = text::trim_white_space(name);
    return trimmed.empty() ? "My Plugin" : std::string(trimmed);
}

// Replacing byte by byte leaves UTF-8 intact, since the bytes of a longer character are all above
// 0x7F. "A/B: C" gives "A-B- C".
std::string folder_name(std::string_view name) {
    std::string folder(name);
    for (char& c : folder)
        if (c == '/' || c == ':' || c == '\\') c = '-';
    return folder;
}

std::string slug(std::string_view name) {
    // Every byte that is not an ASCII letter or digit separates pieces, so a
    // character of several bytes separates them just as one byte would.
    std::string result;
    // A separator is only remembered here and written before the next piece, so no "-" leads,
    // trails or doubles: "Synth  2!" gives synth-2.
    bool separated = false;
    for (char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9')) {
            separated = !result.empty();
            continue;
        }
        if (separated) result += '-';
        separated = false;
        result += letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result.empty() ? "plugin" : result;
}

std::uint64_t identity_bits(std::chrono::system_clock::time_point now, std::uint32_t process_id) {
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    std::uint64_t x = kGoldenRatio;
    if (since_epoch >= 0) x ^= static_cast<std::uint64_t>(since_epoch);
    // The process id enters the upper half; the right shift by 7 below carries its low seven bits
    // into bits 25 to 31, and so into the half that id_number keeps.
    x ^= static_cast<std::uint64_t>(process_id) << 32;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

std::string id_number(std::uint64_t bits) {
    // Eight hexadecimal digits at most, plus the terminating NUL.
    char text[9];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(bits & 0xFFFFFFFFu));
    return text;
}

std::string au_subtype(std::uint64_t bits) {
    constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz";
    // The letters are base-26 digits, lowest first (676 is 26², 17576 is 26³): 27 gives the digits
    // 1, 1, 0, 0 and so "Bbaa".
    std::string code = {kAlphabet[bits % 26], kAlphabet[(bits / 26) % 26],
                        kAlphabet[(bits / 676) % 26], kAlphabet[(bits / 17576) % 26]};
    code[0] = static_cast<char>(code[0] - 'a' + 'A');
    return code;
}

Result<std::string> create_project_in(const std::filesystem::path& projects, const TreeEntry& root,
                                      std::string_view template_id, std::string_view name,
                                      std::string_view vendor, const IdentitySource& source) {
    using Answer = Result<std::string>;
    const TreeEntry* folder = template_folder(template_id, root);
    if (folder == nullptr)
        return Answer::failed("unknown template '" + std::string(template_id) + "'");
    if (auto failed = make_folders(projects)) return Answer::failed(*failed);

    const std::string product_name = project_name(name);
    const std::string base = folder_name(product_name);
    std::filesystem::path dir = projects / base;
    // A NUL byte would end the path that the free-name search asks about early.
    if (auto nul = nul_path_error(dir)) return Answer::failed(*nul);
    // "Glue" is followed by "Glue 2", then "Glue 3". make_folders accepts an existing folder, so
    // this search is what keeps the copy out of a project that is already there.
    for (int n = 2; entry_exists(dir); ++n) dir = projects / (base + " " + std::to_string(n));
    if (auto failed = make_folders(dir)) return Answer::failed(*failed);
    if (auto failed = extract(*folder, dir)) return Answer::failed(*failed);

    Result<Json> read = read_json(dir / "project.json");
    if (!read.ok()) return Answer::failed(read.error());
    Json project = std::move(read.value());
    if (!project.is_object()) return Answer::failed("project.json does not hold a JSON object");
    // A reference into `project`, so the assignments below change the document that is written
    // back. A missing "product" is inserted as null and then becomes an empty object.
    Json& product = project["product"];
    if (!product.is_object()) product = Json::object();
    product["name"] = product_name;
    product["vendor"] = std::string(vendor);
    product["version"] = "1.0.0";
    product["id"] = "com.orvane.user." + slug(product_name) + "." +
                    id_number(identity_bits(source.now(), source.process_id));
    // Replaces the whole "au" value, so other keys the template had in it do not survive.
    product["au"] = {{"manufacturer", "Orvn"},
                     {"subtype", au_subtype(identity_bits(source.now(), source.process_id))}};

    // The text is complete before the file is touched; if this fails, project.json stays as copied
    // from the template.
    Result<std::string> text = pretty_json(project);
    if (!text.ok()) return Answer::failed(text.error());
    if (auto failed = write_atomic(dir / "project.json", text.value()))
        return Answer::failed(*failed);
    return display_path(dir);
}

Result<std::string> create_project(std::string_view template_id, std::string_view name,
                                   std::string_view vendor) {
    return create_project_in(projects_dir(), TEMPLATES, template_id, name, vendor,
                             IdentitySource::system());
}

}  // namespace orvane_studio::library

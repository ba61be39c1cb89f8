/*
 * Turns a file name from project data into a path inside the project folder, or throws. The name
 * is first judged as text, then both folder and file are resolved through symbolic links and
 * compared, and last the file's type and size are checked without opening it. The order matters,
 * since each step relies on what the earlier ones have ruled out.
 */
#include "engine/project/project_files.h"

#include <system_error>

#include "engine/project/file_read.h"
#include "engine/project/project.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

// The named parts of a path, without the empty last part that a trailing
// separator leaves.
std::vector<fs::path> parts(const fs::path& path) {
    std::vector<fs::path> list(path.begin(), path.end());
    while (!list.empty() && list.back().empty()) list.pop_back();
    return list;
}

// True when `inner` lies strictly below `outer` (both already canonical).
bool liesBelow(const fs::path& inner, const fs::path& outer) {
    const std::vector<fs::path> in = parts(inner);
    const std::vector<fs::path> out = parts(outer);
    if (in.size() <= out.size()) return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Comparing part by part keeps "/p-old/x" from counting as below "/p", as a plain string
        // prefix would.
        if (in[i] != out[i]) return false;
    }
    return true;
}

}  // namespace

std::string projectFilePath(const std::string& folder, const std::string& name,
                            const std::string& where) {
    auto refuse = [&](const std::string& message) -> ProjectError {
        return ProjectError(where + ": " + message);
    };
    const std::string quoted = "\"" + name + "\"";

    if (name.empty()) throw refuse("the file name is empty");
    // System calls end a path at the first NUL, so the name checked and the file opened could
    // differ.
    if (name.find('\0') != std::string::npos) throw refuse("the file name holds a NUL character");

    const fs::path relative = pathFromUtf8(name);
    // Joining an absolute path with `/` would replace the folder altogether.
    if (relative.has_root_name() || relative.has_root_directory()) {
        throw refuse(quoted + " is an absolute path; name a file inside the project folder");
    }
    const fs::path normal = relative.lexically_normal();
    const std::vector<fs::path> normalParts = parts(normal);
    if (normalParts.empty() || normal == ".") throw refuse(quoted + " does not name a file");
    // Normalising moves any remaining ".." to the front: "a/../../x" becomes "../x", so the first
    // part tells enough.
    if (normalParts.front() == "..") throw refuse(quoted + " leads outside the project folder");

    // With every ".." gone from the name, only symbolic links can lead out:
    // follow them on both sides and compare.
    const fs::path base = folder.empty() ? fs::path(".") : pathFromUtf8(folder);
    const fs::path joined = folder.empty() ? normal : base / normal;
    std::error_code ec;
    const fs::path realBase = fs::weakly_canonical(base, ec);
    if (ec) throw refuse(quoted + " cannot be checked: " + ec.message());
    // The weak form also accepts a file that does not exist yet.
    const fs::path realFile = fs::weakly_canonical(joined, ec);
    if (ec) throw refuse(quoted + " cannot be checked: " + ec.message());
    if (!liesBelow(realFile, realBase)) throw refuse(quoted + " leads outside the project folder");

    const fs::file_status status = fs::status(joined, ec);
    if (!ec && fs::exists(status)) {
        if (!fs::is_regular_file(status)) throw refuse(quoted + " is not a regular file");
        const std::uintmax_t size = fs::file_size(joined, ec);
        if (!ec && size > kMaxFileBytes) {
            throw refuse(quoted + " is larger than " + byteLimitText(kMaxFileBytes));
        }
    }
    // Returns the joined path, not the resolved one, so links keep their names.
    return utf8FromPath(joined);
}

}  // namespace orvane

// Downloading one pack, proven before it replaces anything.
#include "studio/src/folders/system_error.h"
#include "studio/src/packs/packs.h"

namespace orvane_studio::packs {

// The destination is touched only by the final rename, after the checksum has matched, so a failed
// fetch leaves an existing file as it was.
library::Failure fetch(const std::string& key, const std::string& platform, const std::string& abi,
                       const std::filesystem::path& dest, const Setup& setup) {
    if (const folders::Folder folder = dir(); !folder.ok()) return folder.error;
    std::error_code error;
    // A bare name such as "Alpha.so" has no parent path, so the current folder stands in.
    const std::filesystem::path parent = dest.has_parent_path() ? dest.parent_path() : ".";
    std::filesystem::create_directories(parent, error);
    if (error) return system_error_text(error);

    const auto listed = listed_sha256(key, platform, abi, setup);
    if (!listed.ok()) return listed.error();

    // The partial file lies beside the destination, so the rename stays within one folder.
    const std::filesystem::path part = std::filesystem::path(dest).replace_extension("part");
    const std::string path = "/v1/packs/" + key + "?platform=" + platform + "&abi=" + abi;
    // Hashed as it was written: the file is never read back whole.
    const account::Downloaded downloaded = account::download(path, part, setup.call);
    if (!downloaded.error.empty()) return downloaded.error;
    // An exact text comparison: a listed checksum in upper case counts as damage.
    if (downloaded.sha256 != listed.value()) {
        std::filesystem::remove(part, error);
        return "the downloaded pack is damaged: try again";
    }
    std::filesystem::rename(part, dest, error);
    if (!error) return std::nullopt;
    // Taken before the removal below, which overwrites the error code.
    const std::string text = system_error_text(error);
    std::filesystem::remove(part, error);
    return text;
}

}  // namespace orvane_studio::packs

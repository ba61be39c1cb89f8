// Downloading one pack, proven before it replaces anything.
#include <unistd.h>

#include <cerrno>

#include "studio/src/account/sha256.h"
#include "studio/src/folders/replace_file.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/packs/packs.h"

namespace orvane_studio::packs {

library::Failure fetch(const std::string& key, const std::string& platform, const std::string& abi,
                       const std::filesystem::path& dest, const Setup& setup) {
    if (const folders::Folder folder = dir(); !folder.ok()) return folder.error;
    std::error_code error;
    const std::filesystem::path parent = dest.has_parent_path() ? dest.parent_path() : ".";
    std::filesystem::create_directories(parent, error);
    if (error) return system_error_text(error);

    const auto listed = listed_sha256(key, platform, abi, setup);
    if (!listed.ok()) return listed.error();

    const std::filesystem::path part = std::filesystem::path(dest).replace_extension("part");
    // The download lands in a file made afresh here, never through a link or
    // a leftover under the temporary name.
    const CreatedFile created = create_fresh(part);
    if (created.fd < 0) return created.error;
    ::close(created.fd);
    const std::string path = "/v1/packs/" + key + "?platform=" + platform + "&abi=" + abi;
    if (std::string code = account::download(path, part, setup.call); !code.empty()) return code;

    int failure = 0;
    const auto digest = account::sha256_file(part, &failure);
    if (!digest) {
        std::filesystem::remove(part, error);
        return system_error_text(failure);
    }
    if (*digest != listed.value()) {
        std::filesystem::remove(part, error);
        return "the downloaded pack is damaged: try again";
    }
    std::filesystem::rename(part, dest, error);
    if (!error) return std::nullopt;
    const std::string text = system_error_text(error);
    std::filesystem::remove(part, error);
    return text;
}

}  // namespace orvane_studio::packs

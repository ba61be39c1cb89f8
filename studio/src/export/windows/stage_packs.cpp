/*
 * Builds the step that export_windows runs on the staging folder to add the module packs. The tag
 * and the pack source move into the returned function, so it can run after the caller's own copies
 * are gone. The first pack that fails ends the step.
 */
#include "studio/src/export/windows/stage_packs.h"

#include "studio/src/export/file_bytes.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::export_ {

namespace fs = std::filesystem;
using library::Failure;

std::string windows_abi_tag(const fs::path& shells) {
    const FileBytes file = read_file_bytes(shells / "abi.txt");
    return file.ok() ? std::string(text::trim_white_space(file.bytes)) : std::string();
}

StagingStep stage_windows_packs(std::string abi, PackSource source) {
    return [abi = std::move(abi), source = std::move(source)](const fs::path& staging) -> Failure {
        for (const PackSource::Pack& pack : source.packs) {
            // Tested inside the loop, so an export without packs succeeds even when abi.txt is
            // missing.
            if (abi.empty()) return "the Windows plugin shell is too old: update Orvane Studio";
            const folders::Folder packs = source.dir();
            if (!packs.ok()) return packs.error;
            const std::string name = pack.stem + "-" + abi + ".dll";
            const fs::path from = packs.path / "win-x64" / name;
            std::error_code error;
            // symlink_status does not follow links, so a link counts as present even when its
            // target is gone.
            if (!fs::exists(fs::symlink_status(from, error)))
                if (Failure failure = source.fetch(pack.key, "win-x64", abi, from)) return failure;
            fs::create_directories(staging / "packs", error);
            if (error) return system_error_text(error);
            fs::copy_file(from, staging / "packs" / name, fs::copy_options::overwrite_existing,
                          error);
            if (error) return system_error_text(error);
        }
        return std::nullopt;
    };
}

}  // namespace orvane_studio::export_

/*
 * Registers one asynchronous command that passes its two path arguments to export_windows and
 * reports failures as exceptions.
 */
#include "studio/src/export/windows/commands.h"

#include <stdexcept>

#include "studio/src/folders/path_text.h"

namespace orvane_studio::export_ {

namespace fs = std::filesystem;

void add_windows_export_command(CommandTable& table, std::function<PackSource()> packs,
                                std::function<fs::path()> shells) {
    table.add({"export_windows",
               {arg("dir", ArgType::text), arg("dest", ArgType::text)},
               Kind::async,
               [packs = std::move(packs), shells = std::move(shells)](const Args& args, App&) {
                   const fs::path dir(args.text("dir"));
                   const fs::path dest(args.text("dest"));
                   // Both paths are checked before shells() or packs() is called, so a refused
                   // path starts no export work.
                   for (const fs::path* path : {&dir, &dest})
                       if (auto error = nul_path_error(*path)) throw std::runtime_error(*error);
                   // Asked once per call, so the ABI tag and the export use the same folder.
                   const fs::path folder = shells();
                   const auto zip = export_windows(
                       dir, folder, dest, stage_windows_packs(windows_abi_tag(folder), packs()));
                   if (!zip.ok()) throw std::runtime_error(zip.error());
                   return Reply::value(display_path(zip.value()));
               }});
}

}  // namespace orvane_studio::export_

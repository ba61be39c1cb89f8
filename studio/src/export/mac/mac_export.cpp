/*
 * Carries a Mac export from the page's command to the build service and back. The command handler
 * checks both paths and calls export_mac(), which reads and parses the project, passes the
 * instrument flag to the service and returns the zip's path as text. Progress goes the other way,
 * from the service through a callback to an event. Failures travel as results up to the handler,
 * which throws them.
 */
#include "studio/src/export/mac/mac_export.h"

#include <stdexcept>

#include "studio/src/export/product.h"
#include "studio/src/export/shells.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/library/projects/project_files.h"

namespace orvane_studio::export_ {

namespace fs = std::filesystem;
using Text = library::Result<std::string>;

MacExport offline_mac_export() {
    return [](const fs::path&, const fs::path&, const fs::path&, bool, const MacProgressCallback&) {
        return library::Result<fs::path>::failed("offline");
    };
}

nlohmann::ordered_json mac_progress_json(const MacProgress& progress) {
    // The ordered type keeps the keys as inserted; plain nlohmann::json would sort them, with
    // "done" first.
    nlohmann::ordered_json json;
    json["stage"] = progress.stage;
    json["done"] = progress.done;
    json["total"] = progress.total;
    json["position"] = progress.position;
    return json;
}

MacProgressCallback mac_export_progress(Events& events) {
    // Holds `events` by reference, so it must outlive each use of the callback.
    return [&events](const MacProgress& progress) {
        try {
            // An exception let through here would surface inside the service and could break off a
            // running export.
            events.emit("mac-export", mac_progress_json(progress));
        } catch (const std::exception&) {
            // A lost progress event changes only what the page shows.
        }
    };
}

Text export_mac(const fs::path& project_dir, const fs::path& shells, const fs::path& zip_path,
                const MacExport& service, const MacProgressCallback& progress) {
    const auto text = library::read_project(project_dir);
    if (!text.ok()) return Text::failed(text.error());
    // The service is called only once the project has been read and parsed, so a broken project
    // fails without starting an export.
    const auto project = library::parse_strict_json(text.value());
    if (!project.ok()) return Text::failed(project.error());
    const bool instrument = has_instrument(project.value());
    const auto written = service(project_dir, shells, zip_path, instrument, progress);
    if (!written.ok()) return Text::failed(written.error());
    return display_path(written.value());
}

void add_mac_export_command(CommandTable& table, MacExport service) {
    table.add({"export_mac",
               {arg("dir", ArgType::text), arg("dest", ArgType::text)},
               Kind::async,
               [service = std::move(service)](const Args& args, App& app) {
                   const fs::path dir(args.text("dir"));
                   const fs::path dest(args.text("dest"));
                   // System calls end a path at its first NUL, so such a path would name a
                   // different file than the one given.
                   for (const fs::path* path : {&dir, &dest})
                       if (auto error = nul_path_error(*path)) throw std::runtime_error(*error);
                   const fs::path shells = shell_dir();
                   const Text zip =
                       export_mac(dir, shells, dest, service, mac_export_progress(app.events));
                   if (!zip.ok()) throw std::runtime_error(zip.error());
                   return Reply::value(zip.value());
               }});
}

}  // namespace orvane_studio::export_

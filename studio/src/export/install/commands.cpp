/*
 * Turns the page's arguments into calls of the install functions and their StatusResult into a
 * reply. A handler reads its arguments through the helpers, calls one function of install.h and
 * passes the result to answer. Refused arguments and failed installs leave as a std::runtime_error
 * whose text becomes the error reply. The handlers share one InstallTarget, so an install and an
 * uninstall of the same product id take the same lock.
 */
#include "studio/src/export/install/commands.h"

#include <memory>
#include <stdexcept>

#include "studio/src/export/install/install.h"
#include "studio/src/export/shells.h"
#include "studio/src/folders/path_text.h"

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;
using export_::Format;
using export_::InstallTarget;
using export_::StatusResult;

Reply answer(const StatusResult& result) {
    if (!result.ok()) throw std::runtime_error(result.error);
    return Reply::json(result.status.to_json());
}

// The project folder; a text holding a NUL byte rejects the call first.
fs::path project_dir(const Args& args) {
    const fs::path dir(args.text("dir"));
    // A path object can hold a NUL byte, but the system's calls end a path there: "a\0b" would
    // reach the folder "a".
    if (auto error = nul_path_error(dir)) throw std::runtime_error(*error);
    return dir;
}

// The formats by their names, read as the arguments are: another name
// rejects the call before anything is installed.
std::vector<Format> formats(const Args& args) {
    std::vector<Format> formats;
    for (const std::string& name : args.texts("formats")) {
        const std::optional<Format> format = Format::from_name(name);
        // With ["clap", "aux"] the first name is already in the vector, but the throw drops it, so
        // no part of the list is used. format_from_json is called just for its error text.
        if (!format)
            throw std::runtime_error("invalid args `formats` for command `install_plugin`: " +
                                     export_::format_from_json(name).error);
        // Order and duplicates are kept, and install builds a format listed twice twice. An empty
        // list passes too: install then builds nothing and goes on to the removals.
        formats.push_back(*format);
    }
    return formats;
}

}  // namespace

void add_install_commands(CommandTable& table, InstallTarget target) {
    using T = ArgType;
    // The handlers outlive this call, so each holds a share of the target.
    const auto shared = std::make_shared<const InstallTarget>(std::move(target));
    table.add({"install_plugin",
               {arg("dir", T::text), arg("formats", T::text_list), arg("live", T::boolean)},
               Kind::async,
               [shared](const Args& args, App&) {
                   // Read in a statement of its own, so a bad format is reported ahead of a bad
                   // folder and before install can start.
                   const std::vector<Format> chosen = formats(args);
                   return answer(export_::install(project_dir(args), shell_dir(), chosen,
                                                  args.boolean("live"), *shared));
               }});
    table.add(
        {"install_status", {arg("dir", T::text)}, Kind::sync, [shared](const Args& args, App&) {
             return answer(export_::status(project_dir(args), shell_dir(), *shared));
         }});
    table.add(
        {"uninstall_plugin", {arg("dir", T::text)}, Kind::sync, [shared](const Args& args, App&) {
             return answer(export_::uninstall(project_dir(args), shell_dir(), *shared));
         }});
    table.add({"set_live_link",
               {arg("dir", T::text), arg("on", T::boolean)},
               Kind::sync,
               [shared](const Args& args, App&) {
                   return answer(export_::live_link(project_dir(args), shell_dir(),
                                                    args.boolean("on"), *shared));
               }});
}

}  // namespace orvane_studio

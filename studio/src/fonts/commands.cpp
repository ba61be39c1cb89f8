/*
 * Registers the font commands in the command table and turns their results into replies. The
 * handlers keep their own copy of the service, so the caller's may go away after registration.
 * Those that may wait for a transfer are async and unwrap results with or_throw, so a failure
 * leaves them as an exception; font_service only hands back a stored string and is sync.
 */
#include "studio/src/fonts/commands.h"

#include <stdexcept>

#include "studio/src/folders/path_text.h"
#include "studio/src/fonts/fonts.h"
#include "studio/src/fonts/names.h"
#include "studio/src/library/projects/delete_project.h"

namespace orvane_studio {

using library::or_throw;

void add_font_commands(CommandTable& table, fonts::FontService service) {
    using T = ArgType;
    // The style sheets' service, which the page's content policy allows too.
    table.add({"font_service", {}, Kind::sync, [service](const Args&, App&) {
                   return Reply::value(service.css_base);
               }});
    table.add({"google_fonts", {}, Kind::async, [service](const Args&, App&) {
                   return Reply::json(fonts::catalogue_json(or_throw(fonts::catalogue(service))));
               }});
    table.add({"google_font_preview",
               {arg("family", T::text), arg("variant", T::text)},
               Kind::async,
               [service](const Args& a, App&) {
                   const auto& family = a.text("family");
                   const auto& variant = a.text("variant");
                   const auto path = or_throw(fonts::font_file(service, family, variant));
                   // The path here leads into the font cache, while google_font_install answers
                   // one relative to the project.
                   return Reply::json(
                       font_ref_json({fonts::font_key(family, variant), display_path(path)}));
               }});
    table.add({"google_font_install",
               {arg("dir", T::text), arg("family", T::text), arg("variant", T::text)},
               Kind::async,
               [service](const Args& a, App&) {
                   const auto& family = a.text("family");
                   const auto& variant = a.text("variant");
                   // Only a project of the projects folder is written into.
                   if (auto refused = library::check_project_dir(a.text("dir")))
                       throw std::runtime_error(*refused);
                   // Reached only for an accepted folder, so a refused one causes neither a
                   // download nor a write.
                   const auto relative =
                       or_throw(fonts::install(service, a.text("dir"), family, variant));
                   return Reply::json(font_ref_json({fonts::font_key(family, variant), relative}));
               }});
}

}  // namespace orvane_studio

/*
 * Builds the context in two forms, one serving the embedded page files and one serving files read
 * from a folder. Both take the common fields from base(), make sure that "/index.html" can be
 * found, and only then attach the function that answers page requests. The folder form loads its
 * files into memory once, so later changes on disk show only after the context is built again.
 */
#include "studio/src/main/context/context.h"

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "studio/src/fonts/transfer.h"
#include "studio/src/main/context/content_type.h"
#include "studio/src/main/context/policy.h"
#include "studio/src/main/context/window_icon.h"
#include "studio/src/main/facilities/facilities.h"

#ifndef ORVANE_STUDIO_VERSION
// Stands in when the build defines no version; the guards below do the same for the other build
// settings.
#define ORVANE_STUDIO_VERSION "0.0.0"
#endif
#ifndef ORVANE_UPDATE_ENDPOINT
#define ORVANE_UPDATE_ENDPOINT ""
#endif
#ifndef ORVANE_UPDATE_PUBLIC_KEY
#define ORVANE_UPDATE_PUBLIC_KEY ""
#endif
#ifndef ORVANE_FONT_SERVICE
#define ORVANE_FONT_SERVICE ""
#endif
#ifndef ORVANE_NEWS_PICTURES
#define ORVANE_NEWS_PICTURES ""
#endif

namespace orvane_studio::main {
namespace {

namespace fs = std::filesystem;

// Leaves `page` empty, so each caller must set it before handing the context on.
Context base() {
    Context context;
    context.product_name = "Orvane Studio";
    context.version = ORVANE_STUDIO_VERSION;
    context.identifier = "com.orvane.studio";
    context.updater = updater_settings();
    context.icon = window_icon();
    context.permissions = facility_names();
    // The page loads style sheets from the address the font commands use (a
    // setting of the fonts module), and their font files from there or from
    // the build's further font origins.
    context.policy =
        page_policy(fonts::origin_of(fonts::font_service().css_base) + " " + ORVANE_FONT_SERVICE,
                    ORVANE_NEWS_PICTURES);
    return context;
}

}  // namespace

// Filled by position: endpoint first, then key. Both are strings, so a swap would still compile.
UpdaterSettings updater_settings() { return {ORVANE_UPDATE_ENDPOINT, ORVANE_UPDATE_PUBLIC_KEY}; }

Context inner() {
    Context context = base();
    const std::span<const PageFile> files = page_files();
    if (!find_page(files, "/index.html"))
        throw std::runtime_error("the embedded page has no readable index.html");
    // Copies the span, not the files, so the embedded table must outlive the context.
    context.page = [files](std::string_view path) { return find_page(files, path); };
    return context;
}

Context inner_from(const fs::path& page_dir) {
    Context context = base();
    // Copies of the context share this one map through the pointer. The transparent std::less<>
    // allows lookups by string_view without building a string.
    auto files = std::make_shared<std::map<std::string, PageAnswer, std::less<>>>();
    std::error_code error;
    fs::recursive_directory_iterator it(page_dir, error), end;
    if (error)
        throw std::runtime_error("cannot read the page folder " + page_dir.string() + ": " +
                                 error.message());
    for (; it != end; it.increment(error)) {
        if (error) throw std::runtime_error("cannot read the page folder: " + error.message());
        // Folders are walked into but get no entry of their own.
        if (!it->is_regular_file()) continue;
        // For the page folder "web", the file "web/js/app.js" is stored as "/js/app.js";
        // generic_string gives forward slashes on Windows too.
        const std::string path = "/" + fs::relative(it->path(), page_dir).generic_string();
        // Binary mode keeps images, fonts and wasm free of line-end translation.
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + it->path().string());
        files->emplace(
            path, PageAnswer{content_type(path), Bytes(std::istreambuf_iterator<char>(in), {})});
    }
    if (!files->count("/index.html"))
        throw std::runtime_error("the page folder " + page_dir.string() + " has no index.html");
    context.page = [files](std::string_view request) -> std::optional<PageAnswer> {
        // The request goes through page_path before the lookup; a miss gives an empty optional, a
        // hit a copy of the stored answer.
        const auto found = files->find(page_path(request));
        if (found == files->end()) return std::nullopt;
        return found->second;
    };
    return context;
}

}  // namespace orvane_studio::main

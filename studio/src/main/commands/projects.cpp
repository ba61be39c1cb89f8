// The commands through which the page manages projects: the project and
// template lists, creation, opening into the engine, saving, deletion, assets,
// samples and thumbnails, each a thin layer over the library.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "studio/src/folders/path_text.h"
#include "studio/src/gui/preview.h"
#include "studio/src/library/assets/import_asset.h"
#include "studio/src/library/projects/delete_project.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/library/projects/project_list.h"
#include "studio/src/library/templates/create_project.h"
#include "studio/src/library/templates/template_list.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/state/app_state.h"
#include "studio/src/samples/import.h"
#include "studio/src/thumbs/thumbs.h"

namespace orvane_studio {

namespace {

// After a load the engine keeps the values of the controls whose ids it knew:
// right when the same project reloads, wrong when another one opens, which
// then starts at its own start values.
void settle_values(AppState& state, ov_engine* engine, std::string_view folder) {
    if (state.loaded_folder != folder) ov_engine_reset_param(engine, -1);
    state.loaded_folder = folder;
}

}  // namespace

std::optional<std::string> load_project(AppState& state, std::string_view folder,
                                        std::string_view json) {
    if (state.engine.audio) {
        std::optional<std::string> error = load_engine(state.engine, folder, json);
        if (!error) settle_values(state, state.engine.audio->shared->engine, folder);
        return error;
    }
    // Without audio the project is checked on the preview's own engine, so
    // that the GUI preview plays with what the page opened.
    std::optional<std::optional<std::string>> checked =
        with_preview(state.engine, state.preview, [&](Preview& preview) {
            if (!preview.own_engine) return engine::Engine().load(json, folder);
            std::optional<std::string> error = preview.own_engine->load(json, folder);
            if (!error) settle_values(state, preview.own_engine->handle(), folder);
            return error;
        });
    if (checked) return *checked;
    return engine::Engine().load(json, folder);
}

namespace {

// Records written by their own to_json, as one JSON array text.
template <typename Entry>
Reply array_of(const std::vector<Entry>& entries) {
    std::string text = "[";
    for (const Entry& entry : entries) {
        if (text.size() > 1) text += ',';
        text += entry.to_json();
    }
    return Reply::json(text + "]");
}

// The value, or the call rejected with the library's text.
template <typename T>
T& value_or_reject(library::Result<T>& result) {
    if (!result.ok()) throw std::runtime_error(result.error());
    return result.value();
}

void reject_on(const library::Failure& failure) {
    if (failure) throw std::runtime_error(*failure);
}

// The folder as a path; a text holding a NUL byte rejects the call before any file call.
std::filesystem::path folder_of(const std::string& dir) {
    const std::filesystem::path path(dir);
    reject_on(nul_path_error(path));
    return path;
}

// A project folder of the projects folder, which the command may write into;
// any other folder rejects the call before anything is written.
std::filesystem::path writable_folder_of(const std::string& dir) {
    const std::filesystem::path folder = folder_of(dir);
    reject_on(library::check_project_dir(folder));
    return folder;
}

void save(const std::string& dir, const std::string& json) {
    reject_on(library::write_atomic(writable_folder_of(dir) / "project.json", json));
}

Reply error_or_null(const std::optional<std::string>& error) {
    return error ? Reply::value(*error) : Reply::null();
}

Reply list_projects(const Args&, App&) { return array_of(library::list_projects()); }

Reply list_templates(const Args&, App&) { return array_of(library::list_templates()); }

Reply create_project(const Args& args, App&) {
    library::Result<std::string> made =
        library::create_project(args.text("template"), args.text("name"), args.text("vendor"));
    return Reply::value(value_or_reject(made));
}

Reply open_project(const Args& args, App& app) {
    const std::string& dir = args.text("dir");
    library::Result<std::string> read = library::read_project(folder_of(dir));
    Opened opened;
    opened.json = std::move(value_or_reject(read));
    app.state->set_session(opened.json);
    opened.error = load_project(*app.state, dir, opened.json);
    return Reply::json(opened.to_json());
}

Reply update_project(const Args& args, App& app) {
    const std::string& dir = args.text("dir");
    const std::string& json = args.text("json");
    save(dir, json);
    const std::optional<std::string> error = load_project(*app.state, dir, json);
    app.state->set_session(json);
    return error_or_null(error);
}

Reply save_project(const Args& args, App&) {
    save(args.text("dir"), args.text("json"));
    return Reply::null();
}

Reply delete_project(const Args& args, App&) {
    reject_on(library::delete_project(folder_of(args.text("dir"))));
    return Reply::null();
}

Reply import_asset(const Args& args, App&) {
    library::Result<std::string> stored =
        library::import_asset(writable_folder_of(args.text("dir")), args.text("source"));
    return Reply::value(value_or_reject(stored));
}

Reply import_sample(const Args& args, App&) {
    library::Result<samples::ImportedFile> stored =
        samples::import(writable_folder_of(args.text("dir")), args.text("source"));
    return Reply::json(value_or_reject(stored).to_json());
}

Reply project_thumbnail(const Args& args, App&) {
    auto png = thumbs::thumbnail(args.text("dir"), args.uint32("width"));
    if (auto* error = std::get_if<std::string>(&png)) throw std::runtime_error(*error);
    return Reply::raw(std::move(std::get<thumbs::Bytes>(png)));
}

}  // namespace

void add_project_commands(CommandTable& table) {
    using T = ArgType;
    const auto sync = [&](const char* name, std::vector<ArgSpec> keys, Body body) {
        table.add({name, std::move(keys), Kind::sync, std::move(body)});
    };
    sync("list_projects", {}, list_projects);
    sync("list_templates", {}, list_templates);
    sync("create_project", {arg("template", T::text), arg("name", T::text), arg("vendor", T::text)},
         create_project);
    sync("open_project", {arg("dir", T::text)}, open_project);
    sync("update_project", {arg("dir", T::text), arg("json", T::text)}, update_project);
    sync("save_project", {arg("dir", T::text), arg("json", T::text)}, save_project);
    sync("delete_project", {arg("dir", T::text)}, delete_project);
    sync("import_asset", {arg("dir", T::text), arg("source", T::text)}, import_asset);
    sync("import_sample", {arg("dir", T::text), arg("source", T::text)}, import_sample);
    sync("project_thumbnail", {arg("dir", T::text), arg("width", T::uint32)}, project_thumbnail);
}

}  // namespace orvane_studio

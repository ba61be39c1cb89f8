/*
 * Turns a page's call by name and JSON arguments into a call on the shell's FacilityHost, and its
 * outcome into a Reply. call_facility checks the name, then that the arguments are an object, and
 * then has the dialog readers build a typed request. Those readers rest on small helpers that
 * throw std::invalid_argument on a wrong type, which call_facility turns into an error reply.
 */
#include "studio/src/main/facilities/facilities.h"

#include <array>
#include <stdexcept>

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// Both the list of names and the check at the start of call_facility come from here, so a new
// facility needs an entry here and a branch there.
constexpr std::array<std::string_view, 5> kFacilities{
    "dialog_open", "dialog_save", "dialog_message", "app_version", "start_dragging"};

std::string text_at(const Json& args, const char* key) {
    const auto it = args.find(key);
    // A missing key and an explicit null both count as not given and read as empty; a number or
    // list throws.
    if (it == args.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::invalid_argument(std::string(key) + " must be a text");
    return it->get<std::string>();
}

bool flag_at(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw std::invalid_argument(std::string(key) + " must be true or false");
    return it->get<bool>();
}

std::vector<FileFilter> filters_at(const Json& args) {
    std::vector<FileFilter> filters;
    const auto it = args.find("filters");
    if (it == args.end() || it->is_null()) return filters;
    const char* shape = "filters must be a list of {name, extensions}";
    if (!it->is_array()) throw std::invalid_argument(shape);
    for (const Json& entry : *it) {
        if (!entry.is_object()) throw std::invalid_argument(shape);
        // A filter may lack its name, which then stays empty, but it must have an extensions
        // array, even an empty one. So {"extensions":["wav"]} is accepted and {"name":"Audio"} is
        // refused.
        FileFilter filter{text_at(entry, "name"), {}};
        const auto extensions = entry.find("extensions");
        if (extensions == entry.end() || !extensions->is_array())
            throw std::invalid_argument(shape);
        for (const Json& extension : *extensions) {
            if (!extension.is_string()) throw std::invalid_argument(shape);
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

}  // namespace

Json drop_payload(const std::vector<std::string>& paths) {
    // Each inner pair starts with a string, so the JSON library builds an object here, not a list
    // of lists.
    return {{"type", "drop"}, {"paths", paths}};
}

std::vector<std::string> facility_names() { return {kFacilities.begin(), kFacilities.end()}; }

bool is_facility(std::string_view name) {
    for (const std::string_view facility : kFacilities)
        if (facility == name) return true;
    return false;
}

OpenDialog open_dialog_from(const Json& args) {
    // Braced values are read left to right, so when several keys are wrong the error names the
    // first in this order.
    return {text_at(args, "title"), filters_at(args), flag_at(args, "multiple"),
            flag_at(args, "directory")};
}

SaveDialog save_dialog_from(const Json& args) {
    return {text_at(args, "title"), text_at(args, "defaultPath"), filters_at(args)};
}

QuestionDialog question_from(const Json& args) {
    return {text_at(args, "message"), text_at(args, "title"), text_at(args, "kind"),
            text_at(args, "okLabel"), text_at(args, "cancelLabel")};
}

void call_facility(const std::string& name, const Json& args, FacilityHost& host,
                   std::function<void(Reply)> done) {
    if (!is_facility(name))
        return done({Reply::Kind::not_found, "the shell has no facility " + name, {}});
    if (!args.is_object()) return done(Reply::error("the arguments of " + name + " are no object"));
    // Holds its own copy of `done`, since a dialog may answer after this function has returned.
    auto answer = [done](Json value) { done(Reply::value(value)); };
    try {
        // The arguments are read before the dialog is asked for, so a wrong type opens nothing:
        // {"title":5} is answered "invalid args for dialog_open: title must be a text".
        if (name == "dialog_open") return host.dialogs().open(open_dialog_from(args), answer);
        if (name == "dialog_save") return host.dialogs().save(save_dialog_from(args), answer);
        if (name == "dialog_message") return host.dialogs().ask(question_from(args), answer);
        if (name == "app_version") return done(Reply::value(host.version()));
        // Reached by elimination: the name passed is_facility and matched no branch above. A name
        // added to the list without its own branch would end up here and start a drag.
        host.start_dragging();
        done(Reply::null());
    } catch (const std::invalid_argument& e) {
        done(Reply::error("invalid args for " + name + ": " + e.what()));
    }
}

}  // namespace orvane_studio

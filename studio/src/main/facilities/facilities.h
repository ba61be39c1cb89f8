// The shell's own facilities that the page calls directly, by name, beside
// the studio's commands: the three dialogs, the application's version and
// window dragging. Both shells route them here; any other name is refused.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "studio/src/main/core/call.h"
#include "studio/src/main/facilities/dialogs.h"

namespace orvane_studio {

// What a shell provides for the facilities.
class FacilityHost {
public:
    virtual ~FacilityHost() = default;
    virtual Dialogs& dialogs() = 0;
    virtual std::string version() const = 0;
    // Starts moving the window with the pointer; a shell without a window does nothing.
    virtual void start_dragging() = 0;
};

// The event that carries file drops to the page: {"type": "drop", "paths": [...]}.
inline constexpr const char* kDropEvent = "window-drop";

// The payload of a drop of `paths`.
nlohmann::json drop_payload(const std::vector<std::string>& paths);

// The facilities' names, as the page calls them.
std::vector<std::string> facility_names();

// Whether `name` is one of the facilities.
bool is_facility(std::string_view name);

// Runs facility `name` with the JSON object `args` and answers through `done`
// (at once, or later for a dialog). A name outside the list is answered
// not_found; arguments of the wrong shape are an error naming the key.
void call_facility(const std::string& name, const nlohmann::json& args, FacilityHost& host,
                   std::function<void(Reply)> done);

// The dialogs as the page describes them, read from its JSON; throws
// std::invalid_argument naming the key that has the wrong type.
OpenDialog open_dialog_from(const nlohmann::json& args);
SaveDialog save_dialog_from(const nlohmann::json& args);
QuestionDialog question_from(const nlohmann::json& args);

}  // namespace orvane_studio

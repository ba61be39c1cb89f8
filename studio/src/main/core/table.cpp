/*
 * Stores commands under their names, refuses duplicates, and answers lookups and a sorted list of
 * names.
 */
#include "studio/src/main/core/table.h"

#include <algorithm>
#include <stdexcept>

namespace orvane_studio {

void CommandTable::add(Command command) {
    // Copied first, because `command` is moved from below and the error text still needs the name.
    std::string name = command.name;
    if (!commands_.emplace(name, std::move(command)).second)
        throw std::logic_error("command " + name + " is in the table twice");
}

const Command* CommandTable::find(std::string_view name) const {
    const auto it = commands_.find(std::string(name));
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> names;
    for (const auto& [name, command] : commands_) names.push_back(name);
    // The hash map has no fixed order; sorting makes the list stable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace orvane_studio

// Builds small in-memory projects for engine tests, field by field, without
// the project file reader.
#pragma once

#include <string>
#include <vector>

#include "engine/project/project.h"

namespace orvane::testing {

class ProjectBuilder {
public:
    // Starts with an "input" node "in" and an "output" node "out" unless `bare`.
    explicit ProjectBuilder(bool bare = false);

    ProjectBuilder& node(const std::string& id, const std::string& type,
                         Json params = Json::object(), Json data = Json::object());
    // Endpoints are "node" or "node.port".
    ProjectBuilder& connect(const std::string& from, const std::string& to);
    // A control from `min` to `max` with its default, driving `targets`.
    ProjectBuilder& control(const std::string& id, double min, double max, double defaultValue,
                            std::vector<ParamTarget> targets = {});
    ProjectBuilder& control(const ParameterSpec& spec);
    // A route from a modulator to a control id, or to "node.setting".
    ProjectBuilder& modulate(const std::string& source, const std::string& target, double amount);

    const Project& project() const { return project_; }
    Project& project() { return project_; }
    operator const Project&() const { return project_; }

private:
    Project project_;
};

// A linear target of a control: `node`.`param` from `from` to `to`.
ParamTarget target(const std::string& node, const std::string& param, double from, double to);

}  // namespace orvane::testing

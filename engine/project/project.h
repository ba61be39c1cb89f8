// The in-memory form of a project: product identity, graph, controls, presets,
// modulation routes and GUI layout. Built only by the project file reader.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

using Json = nlohmann::json;

// Every project, layout and compile error: "<json path>: <message>".
class ProjectError : public std::runtime_error {
public:
    explicit ProjectError(const std::string& text) : std::runtime_error(text) {}
};

// JSON text that the project reader refuses: a syntax error, a number beyond the
// range of a double, or containers nested too deeply. The text is the reason.
class JsonTextError : public std::runtime_error {
public:
    explicit JsonTextError(const std::string& text) : std::runtime_error(text) {}
};

struct ProductInfo {
    std::string id;
    std::string name;
    std::string vendor;
    std::string version = "0.1.0";
    std::string url;
    std::string description;
    std::string auManufacturer;
    std::string auSubtype;
};

struct NodeSpec {
    std::string id;
    std::string type;
    Json params = Json::object();
    Json data = Json::object();
};

struct ConnectionSpec {
    std::string fromNode;
    std::string fromPort;
    std::string toNode;
    std::string toPort;
};

struct ParamTarget {
    enum Scale : int { Linear = 0, Log = 1 };

    std::string node;
    std::string param;
    double from = 0;
    double to = 1;
    double skew = 1;
    int scale = Linear;
    std::vector<double> values;
};

struct ParameterSpec {
    enum Taper : int { TaperLinear = 0, TaperLog = 1, TaperSlow = 2 };

    std::string id;
    std::string name;
    std::string unit;
    double min = 0;
    double max = 1;
    double defaultValue = 0;
    int decimals = 2;
    std::vector<std::string> labels;
    bool automatable = true;
    std::string widget;
    std::string visibleParam;
    double visibleEquals = 1;
    std::vector<ParamTarget> targets;
    int taper = TaperLinear;
};

struct PresetSpec {
    std::string name;
    std::string category;
    std::map<std::string, double> values;
};

struct ModulationSpec {
    std::string source;
    std::string targetControl;
    std::string targetNode;
    std::string targetParam;
    double amount = 0.5;
};

struct Project {
    ProductInfo product;
    std::vector<NodeSpec> nodes;
    std::vector<ConnectionSpec> connections;
    std::vector<ParameterSpec> parameters;
    std::vector<PresetSpec> presets;
    std::vector<ModulationSpec> modulations;
    Json gui = Json::object();
    std::string dir;

    // Builds and checks a project from a parsed JSON document.
    static Project fromJson(const Json& root, std::string projectDir);
    // Reads a project folder (its project.json) or a project file.
    static Project load(const std::string& path);
    // The project file for a file or folder path.
    static std::string resolveProjectFile(const std::string& path);

    // First control whose id equals `id` byte for byte, or null.
    const ParameterSpec* findParameter(const std::string& id) const;
};

// Parses one JSON document by the project reader's rules: nothing may follow the
// value, comments only when `allowComments`, containers nested at most 512 deep
// (deeper ones would drive the JSON library's recursive walks off the stack).
// Throws JsonTextError.
Json parseJsonText(std::string_view text, bool allowComments);

// Display text of a control value (in the control's own units).
std::string formatParameter(const ParameterSpec& spec, double value);
// Value of a display text; false (and `out` untouched) when nothing converts.
bool parseParameter(const ParameterSpec& spec, const std::string& text, double& out);

}  // namespace orvane

// The project file reader: "project.json" to a checked Project. Stops at the first
// fault with a ProjectError naming its JSON path; nothing partly read escapes.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/project/project.h"

namespace orvane {

namespace {

// Containers nested deeper than this end the parse: a hostile file must not drive
// the recursive walks of the JSON library (copy, compare, destroy) off the stack.
constexpr int kMaxNesting = 512;

// The six characters that trim() strips from both ends of a node or port name. Inner ones stay
// where they are and then fail isValidId().
const char* const kWhiteSpace = " \t\n\v\f\r";

// Parses one JSON document with nothing after it, stopping at containers nested
// deeper than kMaxNesting. Syntax errors and numbers beyond the range of a double
// become a JsonTextError with the JSON library's message.
template <typename Input>
Json parseLimited(Input&& input, bool allowComments) {
    // The library passes the number of containers already open, so the outermost one arrives with
    // depth 0. The 512th arrives with 511 and is accepted; the 513th arrives with 512 and ends the
    // parse.
    auto limitNesting = [](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxNesting) {
            throw JsonTextError("nested deeper than " + std::to_string(kMaxNesting) + " levels");
        }
        // True keeps the value; false would make the parser drop it from the result without an
        // error.
        return true;
    };
    try {
        // The third argument makes syntax errors throw instead of returning a discarded value,
        // which the catch below relies on. With the fourth set, line and block comments are
        // skipped like white space.
        return Json::parse(std::forward<Input>(input), limitNesting, true, allowComments);
    } catch (const Json::exception& e) {
        throw JsonTextError(e.what());
    }
}

// Since this never returns, code after a failed check can take the check as held, and a branch
// that ends in fail() needs no return value.
[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw ProjectError(path + ": " + message);
}

// Readers below see a value that is not an object as an object without members.
const Json* member(const Json& object, const char* key) {
    // The result points into object and is valid only while that value lives unchanged. A member
    // holding JSON null counts as present, so the typed readers report a wrong type for it, not a
    // missing member.
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The fault names the containing object, as an absent member has no path of its own: a root
// without "graph" gives "$: missing 'graph'".
const Json& require(const Json& object, const char* key, const std::string& path) {
    const Json* value = member(object, key);
    if (value == nullptr) fail(path, std::string("missing '") + key + "'");
    return *value;
}

// An absent required member is reported at the path of its object, a member of another type at its
// own path. The fallback stands in for an absent optional member only, not for a wrong type. An
// empty string is accepted; callers that need more check it themselves.
std::string getString(const Json& object, const char* key, const std::string& path, bool required,
                      const std::string& fallback) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        if (required) fail(path, std::string("missing '") + key + "'");
        return fallback;
    }
    if (!value->is_string()) fail(path + "." + key, "must be a string");
    return value->get<std::string>();
}

// Integers and fractions alike come back as double. The library does not count true and false as
// numbers, so they fail as a string does.
double getNumber(const Json& object, const char* key, const std::string& path, double fallback) {
    const Json* value = member(object, key);
    if (value == nullptr) return fallback;
    if (!value->is_number()) fail(path + "." + key, "must be a number");
    return value->get<double>();
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(kWhiteSpace);
    // Empty or all-blank text ends here, so below at least one character survives and last is a
    // real index. For " a " both indexes are 1 and the substring is one character long.
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

// Explicit ASCII ranges keep the result independent of the locale and refuse each byte of a
// multi-byte UTF-8 letter.
bool isIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// all_of() is true for an empty range, so the empty id needs its own test.
bool isValidId(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), isIdChar);
}

// Splits "node.port" at the first dot and trims both halves: " in . main " gives "in" and "main".
// Without a dot, or with nothing after it, the port is empty. Only the form is checked, not
// whether the node exists, and the messages quote the text untrimmed.
std::pair<std::string, std::string> parsePortRef(const std::string& text, const std::string& path) {
    const size_t dot = text.find('.');
    std::string node = trim(text.substr(0, dot));
    std::string port = dot == std::string::npos ? std::string() : trim(text.substr(dot + 1));
    if (!isValidId(node)) fail(path, "invalid node reference '" + text + "'");
    // A second dot ends up in the port and fails here: "a.b.c" splits into "a" and "b.c".
    if (!port.empty() && !isValidId(port)) fail(path, "invalid port reference '" + text + "'");
    return {std::move(node), std::move(port)};
}

std::string indexed(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// A JSON number truncated toward zero to a 32-bit integer; values beyond the
// range saturate (a cast of an out-of-range double would be undefined).
int truncateToInt(double value) {
    // NaN has to go first: it would pass through clamp() unchanged, and casting it to int is
    // undefined.
    if (std::isnan(value)) return 0;
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    // A double holds both limits exactly, so the clamped value always fits: 1e20 becomes
    // 2147483647, and -1.5 becomes -1.
    return static_cast<int>(std::clamp(std::trunc(value), kLow, kHigh));
}

// The product is not checked for being an object: a string there has no members for member(), so
// the fault reads "$.product: missing 'id'".
ProductInfo readProduct(const Json& root) {
    const Json& p = require(root, "product", "$");
    const std::string path = "$.product";
    ProductInfo product;
    product.id = getString(p, "id", path, true, "");
    product.name = getString(p, "name", path, true, "");
    product.vendor = getString(p, "vendor", path, true, "");
    product.version = getString(p, "version", path, false, "0.1.0");
    product.url = getString(p, "url", path, false, "");
    product.description = getString(p, "description", path, false, "");
    // The two codes are optional only as a pair: once "au" is present, both must be there.
    if (const Json* au = member(p, "au")) {
        const std::string auPath = "$.product.au";
        std::string manufacturer = getString(*au, "manufacturer", auPath, true, "");
        std::string subtype = getString(*au, "subtype", auPath, true, "");
        auto printable4 = [](const std::string& code) {
            // size() counts bytes. "Or" followed by an accented e has four in UTF-8, but the last
            // two lie above 126 and fail. Space (32) and '~' (126) are the ends of the accepted
            // range.
            return code.size() == 4 && std::all_of(code.begin(), code.end(), [](char c) {
                       const auto byte = static_cast<unsigned char>(c);
                       return byte >= 32 && byte <= 126;
                   });
        };
        if (!printable4(manufacturer) || !printable4(subtype)) {
            fail(auPath, "manufacturer and subtype must be 4 printable characters");
        }
        product.auManufacturer = std::move(manufacturer);
        product.auSubtype = std::move(subtype);
    }
    return product;
}

// Keeps the nodes in file order. The type may be any string here; only the id is checked for its
// characters.
std::vector<NodeSpec> readNodes(const Json& graph) {
    const Json& list = require(graph, "nodes", "$.graph");
    if (!list.is_array()) fail("$.graph.nodes", "must be an array");
    std::vector<NodeSpec> nodes;
    std::set<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& n = list[i];
        const std::string path = indexed("$.graph.nodes", i);
        if (!n.is_object()) fail(path, "must be an object");
        NodeSpec node;
        node.id = getString(n, "id", path, true, "");
        node.type = getString(n, "type", path, true, "");
        // Comes after both strings are read, so a node with a bad id and no type is reported for
        // the missing type.
        if (!isValidId(node.id)) fail(path + ".id", "use letters, digits, '_' or '-'");
        // The fault lands on the later of two equal ids. Ids are compared byte by byte, so "Amp_1"
        // and "amp_1" are two nodes.
        if (!seen.insert(node.id).second) {
            fail(path + ".id", "duplicate node id '" + node.id + "'");
        }
        if (const Json* params = member(n, "params")) {
            if (!params->is_object()) fail(path + ".params", "must be an object");
            node.params = *params;
        }
        if (const Json* data = member(n, "data")) {
            if (!data->is_object()) fail(path + ".data", "must be an object");
            node.data = *data;
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// Each entry is either an object with "from" and "to" or a string such as "a -> b.port". The nodes
// are not passed in, so a connection to a node that does not exist still reads.
std::vector<ConnectionSpec> readConnections(const Json& graph) {
    const Json& list = require(graph, "connections", "$.graph");
    if (!list.is_array()) fail("$.graph.connections", "must be an array");
    std::vector<ConnectionSpec> connections;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& c = list[i];
        const std::string path = indexed("$.graph.connections", i);
        std::pair<std::string, std::string> from;
        std::pair<std::string, std::string> to;
        if (c.is_object()) {
            // The source is parsed in full before "to" is read, so it is the one reported when
            // both are faulty.
            from = parsePortRef(getString(c, "from", path, true, ""), path + ".from");
            to = parsePortRef(getString(c, "to", path, true, ""), path + ".to");
        } else if (c.is_string()) {
            const std::string& text = c.get_ref<const std::string&>();
            const size_t arrow = text.find("->");
            if (text.size() < 2 || arrow == std::string::npos) {
                fail(path, "connection must look like \"source -> target.port\"");
            }
            // The first arrow splits: in "a-1->b_2" it is found at index 3, as the earlier '-' has
            // no '>' after it. A second arrow stays in the target and fails there, since '>' is no
            // id character. When the arrow ends the text, arrow + 2 equals its size and substr()
            // gives an empty string.
            from = parsePortRef(text.substr(0, arrow), path);
            to = parsePortRef(text.substr(arrow + 2), path);
        } else {
            fail(path, "connection must be a string or an object");
        }
        connections.push_back({std::move(from.first), std::move(from.second), std::move(to.first),
                               std::move(to.second)});
    }
    return connections;
}

// The control must already have its final range and labels: min and max are the defaults for
// "from" and "to", and the labels decide whether "values" is allowed and how long it must be.
ParamTarget readTarget(const Json& t, const std::string& path, const ParameterSpec& control) {
    if (!t.is_object()) fail(path, "must be an object");
    ParamTarget target;
    target.node = getString(t, "node", path, true, "");
    target.param = getString(t, "param", path, true, "");
    target.from = getNumber(t, "from", path, control.min);
    target.to = getNumber(t, "to", path, control.max);
    target.skew = getNumber(t, "skew", path, 1);
    if (target.skew <= 0) fail(path + ".skew", "must be > 0");
    const std::string scale = getString(t, "scale", path, false, "linear");
    if (scale == "linear") {
        target.scale = ParamTarget::Linear;
    } else if (scale == "log") {
        target.scale = ParamTarget::Log;
    } else {
        fail(path + ".scale", "must be \"linear\" or \"log\"");
    }
    // Defaults are tested too: a control with min 0 needs an explicit "from" in a log target, as 0
    // has no logarithm.
    if (target.scale == ParamTarget::Log && (target.from <= 0 || target.to <= 0)) {
        fail(path, "log scale needs positive 'from' and 'to'");
    }
    if (const Json* values = member(t, "values")) {
        const std::string valuesPath = path + ".values";
        if (control.labels.empty()) {
            fail(valuesPath, "only parameters with 'labels' can map steps to values");
        }
        if (!values->is_array() || values->size() != control.labels.size()) {
            fail(valuesPath, "needs exactly one value per label (" +
                                 std::to_string(control.labels.size()) + ")");
        }
        for (const Json& v : *values) {
            if (!v.is_number()) fail(valuesPath, "must contain numbers");
            target.values.push_back(v.get<double>());
        }
        // The values are as many as the labels, which are not empty, so both iterators can be
        // dereferenced. They replace "from" and "to" even when those were given: [0.5, -1, 2]
        // gives -1 and 2.
        const auto [low, high] = std::minmax_element(target.values.begin(), target.values.end());
        target.from = *low;
        target.to = *high;
    }
    return target;
}

// The order of steps matters: labels settle the range, the range bounds the default, and the
// targets take their own defaults from the finished control.
ParameterSpec readControl(const Json& c, const std::string& path) {
    if (!c.is_object()) fail(path, "must be an object");
    ParameterSpec control;
    control.id = getString(c, "id", path, true, "");
    if (!isValidId(control.id)) fail(path + ".id", "use letters, digits, '_' or '-'");
    control.name = getString(c, "name", path, false, control.id);
    control.unit = getString(c, "unit", path, false, "");
    control.decimals = truncateToInt(getNumber(c, "decimals", path, 2));
    if (const Json* automatable = member(c, "automatable")) {
        control.automatable = automatable->get<bool>();  // the library's type error otherwise
    }
    control.widget = getString(c, "widget", path, false, "");
    const std::string taper = getString(c, "taper", path, false, "linear");
    if (taper == "linear") {
        control.taper = ParameterSpec::TaperLinear;
    } else if (taper == "log") {
        control.taper = ParameterSpec::TaperLog;
    } else if (taper == "slow") {
        control.taper = ParameterSpec::TaperSlow;
    } else {
        fail(path + ".taper", "must be \"linear\", \"log\" or \"slow\"");
    }
    // Only the form is checked here. Whether the named control exists is settled in
    // readControls(), once all ids are known.
    if (const Json* visible = member(c, "visibleWhen")) {
        const std::string visiblePath = path + ".visibleWhen";
        if (!visible->is_object()) {
            fail(visiblePath, "must be {\"param\": control id, \"equals\": value}");
        }
        control.visibleParam = getString(*visible, "param", visiblePath, true, "");
        control.visibleEquals = getNumber(*visible, "equals", visiblePath, 1);
    }
    if (const Json* labels = member(c, "labels")) {
        const std::string labelsPath = path + ".labels";
        if (!labels->is_array() || labels->size() < 2) {
            fail(labelsPath, "must be an array of at least two strings");
        }
        for (const Json& label : *labels) {
            if (!label.is_string()) fail(labelsPath, "must contain strings");
            control.labels.push_back(label.get<std::string>());
        }
        // Steps count from 0, so three labels give the range 0 to 2. The file's "min" and "max"
        // are not read at all in this branch, and its "decimals" is replaced.
        control.min = 0;
        control.max = static_cast<double>(control.labels.size() - 1);
        control.decimals = 0;
    } else {
        control.min = getNumber(c, "min", path, 0);
        control.max = getNumber(c, "max", path, 1);
        // The negated form refuses NaN as well as equal bounds. A lone "min" of 2 fails too,
        // against the default max of 1.
        if (!(control.max > control.min)) fail(path, "'max' must be greater than 'min'");
    }
    // Falls back to min rather than 0, which could lie outside the range.
    control.defaultValue = getNumber(c, "default", path, control.min);
    if (control.defaultValue < control.min || control.defaultValue > control.max) {
        fail(path + ".default", "must lie between min and max");
    }
    if (const Json* targets = member(c, "targets")) {
        const std::string targetsPath = path + ".targets";
        if (!targets->is_array()) fail(targetsPath, "must be an array");
        for (size_t j = 0; j < targets->size(); ++j) {
            control.targets.push_back(readTarget((*targets)[j], indexed(targetsPath, j), control));
        }
    }
    return control;
}

// Each control is read whole, targets included, before its id is compared, so a fault inside a
// duplicate is reported ahead of the duplicate id.
std::vector<ParameterSpec> readControls(const Json& root) {
    std::vector<ParameterSpec> controls;
    const Json* list = member(root, "parameters");
    if (list == nullptr) return controls;
    if (!list->is_array()) fail("$.parameters", "must be an array");
    std::set<std::string> ids;
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string path = indexed("$.parameters", i);
        ParameterSpec control = readControl((*list)[i], path);
        if (!ids.insert(control.id).second) {
            fail(path + ".id", "duplicate parameter id '" + control.id + "'");
        }
        controls.push_back(std::move(control));
    }
    // A control shown by itself or by a control that does not exist is always shown.
    for (ParameterSpec& control : controls) {
        // Needs its own pass, because a control may name one that comes later in the file. No id
        // is empty, so controls without a condition come through here too and stay as they are.
        // Two controls that name each other are both kept.
        if (control.visibleParam == control.id || ids.count(control.visibleParam) == 0) {
            control.visibleParam.clear();
        }
    }
    return controls;
}

// Strict about form but lenient about content: a preset without a name ends the read, while a
// category that is not a string, an unknown id or a value that is not a number is skipped.
std::vector<PresetSpec> readPresets(const Json& root, const std::vector<ParameterSpec>& controls) {
    std::vector<PresetSpec> presets;
    const Json* list = member(root, "presets");
    if (list == nullptr) return presets;
    if (!list->is_array()) {
        fail("$.presets", "must be an array of {\"name\": ..., \"values\": {...}}");
    }
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& p = (*list)[i];
        const std::string path = indexed("$.presets", i);
        if (!p.is_object()) fail(path, "a preset must be an object");
        PresetSpec preset;
        const Json* name = member(p, "name");
        if (name == nullptr || !name->is_string() || name->get_ref<const std::string&>().empty()) {
            fail(path + ".name", "a preset needs a name");
        }
        preset.name = name->get<std::string>();
        if (const Json* category = member(p, "category"); category && category->is_string()) {
            preset.category = category->get<std::string>();
        }
        if (const Json* values = member(p, "values")) {
            if (!values->is_object()) fail(path + ".values", "must map parameter ids to values");
            for (const auto& [id, value] : values->items()) {
                auto control = std::find_if(controls.begin(), controls.end(),
                                            [&](const ParameterSpec& s) { return s.id == id; });
                if (control == controls.end() || !value.is_number()) continue;
                // With a range of -5 to 10, 99 becomes 10 and -50 becomes -5. Values of labelled
                // controls are not rounded to a step.
                preset.values[id] =
                    std::max(std::min(value.get<double>(), control->max), control->min);
            }
        }
        presets.push_back(std::move(preset));
    }
    return presets;
}

std::vector<ModulationSpec> readModulations(const Json& root) {
    std::vector<ModulationSpec> modulations;
    const Json* list = member(root, "modulations");
    if (list == nullptr) return modulations;
    if (!list->is_array()) {
        fail("$.modulations",
             "must be an array of {\"source\": ..., \"target\": ..., \"amount\": ...}");
    }
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& m = (*list)[i];
        const std::string path = indexed("$.modulations", i);
        if (!m.is_object()) fail(path, "must be an object");
        ModulationSpec modulation;
        modulation.source = getString(m, "source", path, true, "");
        const std::string target = getString(m, "target", path, true, "");
        // The first dot decides the form: "cutoff" names a control, while "synth.filter1.cutoff"
        // gives node "synth" and parameter "filter1.cutoff". None of these names is looked up.
        const size_t dot = target.find('.');
        if (dot == std::string::npos) {
            modulation.targetControl = target;
        } else {
            modulation.targetNode = target.substr(0, dot);
            modulation.targetParam = target.substr(dot + 1);
        }
        modulation.amount = getNumber(m, "amount", path, 0.5);
        if (std::fabs(modulation.amount) > 1) fail(path + ".amount", "must lie between -1 and 1");
        modulations.push_back(std::move(modulation));
    }
    return modulations;
}

}  // namespace

Project Project::fromJson(const Json& root, std::string projectDir) {
    if (!root.is_object()) fail("$", "project must be a JSON object");
    Project project;
    project.dir = std::move(projectDir);

    constexpr int kFormatVersion = 0;
    // The fallback of -1 makes a missing version fail as unsupported.
    const double version = getNumber(root, "orvane", "$", -1);
    // Comparing as doubles avoids casting a value like 1e300 to int. Truncation lets 0.9 and -0.9
    // pass, and the negated comparison refuses NaN.
    if (!(std::trunc(version) == kFormatVersion)) {
        fail("$.orvane",
             "unsupported format version (expected " + std::to_string(kFormatVersion) + ")");
    }

    project.product = readProduct(root);
    const Json& graph = require(root, "graph", "$");
    project.nodes = readNodes(graph);
    project.connections = readConnections(graph);
    project.parameters = readControls(root);
    // Must follow readControls(), whose ids and ranges filter and clamp the preset values.
    project.presets = readPresets(root, project.parameters);
    project.modulations = readModulations(root);
    if (const Json* gui = member(root, "gui")) {
        if (!gui->is_object()) fail("$.gui", "must be an object");
        project.gui = *gui;
    }
    return project;
}

// A path that is not an existing folder comes back unchanged, so load() reports the very name it
// was given.
std::string Project::resolveProjectFile(const std::string& path) {
    if (!std::filesystem::is_directory(std::filesystem::path(path))) return path;
    // Accepts '/' beside the platform's own separator, so "fx/" becomes "fx/project.json" without
    // a doubled slash.
    const bool endsWithSeparator =
        !path.empty() &&
        (path.back() == '/' || path.back() == std::filesystem::path::preferred_separator);
    return path + (endsWithSeparator ? "" : "/") + "project.json";
}

Project Project::load(const std::string& path) {
    const std::string file = resolveProjectFile(path);
    std::ifstream stream(file, std::ios::binary);
    if (!stream.is_open()) throw ProjectError(file + ": cannot open file");

    Json document;
    try {
        // Only opening and parsing faults carry the file name; those from fromJson() further down
        // carry just the JSON path.
        document = parseLimited(stream, true);
    } catch (const JsonTextError& e) {
        throw ProjectError(file + ": invalid JSON: " + e.what());
    }

    // absolute() comes first because a bare "project.json" has no parent path. It does not resolve
    // "." or "..", so these stay in the folder name.
    std::string dir = std::filesystem::absolute(std::filesystem::path(file)).parent_path().string();
    return fromJson(document, std::move(dir));
}

// Applies the same nesting limit as load(), but leaves the choice about comments to the caller and
// reports faults as JsonTextError, without a file name.
Json parseJsonText(std::string_view text, bool allowComments) {
    return parseLimited(text, allowComments);
}

}  // namespace orvane

/*
 * Pins what the project reader accepts, repairs and refuses, down to the exact text of its faults.
 * Most tests apply a JSON merge patch to one minimal project, pass it to Project::fromJson and
 * compare either the message or the fields read. The ProjectFiles fixture gives each of its tests
 * a temporary folder, so that Project::load works on real files; the last test calls parseJsonText
 * directly. A merge patch replaces arrays whole, so a patch with nodes or controls has to write
 * out every entry it needs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/project/project.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The smallest project that reads without fault.
Json minimalProject() {
    // Holds only what the reader requires: the version, three product strings and the two graph
    // lists, which may be empty but not absent. Many patches name a single list and count on the
    // other one being here.
    return Json::parse(R"({"orvane": 0,
        "product": {"id": "com.orvane.test", "name": "Test", "vendor": "Orvane"},
        "graph": {"nodes": [], "connections": []}})");
}

// The minimal project with a JSON merge patch applied (a null member removes it).
Json patched(const char* patch) {
    Json root = minimalProject();
    // Objects merge member by member; anything else is replaced. So a null removes "orvane" from
    // the root, yet a null inside an array entry stays a null, as in the "max" case of the control
    // faults. A patch that is no object, such as [], becomes the root itself.
    root.merge_patch(Json::parse(patch));
    return root;
}

// For input that should read: a ProjectError leaves the test body as an exception and fails the
// test.
Project read(const char* patch) { return Project::fromJson(patched(patch), "/projects/test"); }

// Returns the whole message for comparison, or a marker that no fault from fromJson() can equal,
// since each of those holds a path and a colon. Only ProjectError is caught; any other exception
// goes on to the test.
std::string errorOf(const Json& root) {
    try {
        Project::fromJson(root, "/projects/test");
    } catch (const ProjectError& e) {
        return e.what();
    }
    return "(no error)";
}

// The error is the complete message with its JSON path, not a prefix, so rewording a fault in the
// reader means changing the cases here as well.
struct ErrorCase {
    const char* patch;
    const char* error;
};

void expectErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        // A mismatch does not end the loop, so one run shows each failing case, and the printed
        // patch tells them apart. The left side is a std::string, so characters are compared and
        // not pointers.
        EXPECT_EQ(errorOf(patched(c.patch)), c.error) << "patch " << c.patch;
    }
}

// ---- Faults, each with its exact JSON path --------------------------------------

TEST(ProjectReaderErrors, RootAndFormatVersion) {
    // The 0 in this text comes from the reader's kFormatVersion. A new format version changes this
    // message, and the version in minimalProject() has to follow or nearly every test fails.
    const char* unsupported = "$.orvane: unsupported format version (expected 0)";
    expectErrors({
        {"[]", "$: project must be a JSON object"},
        {R"("project")", "$: project must be a JSON object"},
        {R"({"orvane": null})", unsupported},  // a missing version fails as unsupported
        {R"({"orvane": 1})", unsupported},
        {R"({"orvane": -1})", unsupported},
        {R"({"orvane": 1e300})", unsupported},  // huge versions never reach an integer
        {R"({"orvane": "0"})", "$.orvane: must be a number"},
        {R"({"orvane": false})", "$.orvane: must be a number"},
        {R"({"orvane": 2, "product": null})", unsupported},  // the version is read first
    });
}

TEST(ProjectReaderErrors, Product) {
    // One message covers wrong length and wrong characters. "Orv" has 3 bytes and "Orvne" has 5.
    // The other three codes have 4 bytes, with some outside 32 to 126: a delete (127), a tab (9)
    // and the two UTF-8 bytes of the accented e. The escapes sit in raw strings, so the JSON
    // parser decodes them, not the C++ compiler.
    const char* au = "$.product.au: manufacturer and subtype must be 4 printable characters";
    // Patches inside "product" merge with the minimal one, so a single null or wrong value leaves
    // the other required strings in place and each message has one cause.
    expectErrors({
        {R"({"product": null})", "$: missing 'product'"},
        {R"({"product": "Test"})", "$.product: missing 'id'"},  // read as a memberless object
        {R"({"product": {"name": null}})", "$.product: missing 'name'"},
        {R"({"product": {"vendor": null}})", "$.product: missing 'vendor'"},
        {R"({"product": {"vendor": 3}})", "$.product.vendor: must be a string"},
        {R"({"product": {"version": 1}})", "$.product.version: must be a string"},
        {R"({"product": {"url": []}})", "$.product.url: must be a string"},
        {R"({"product": {"description": true}})", "$.product.description: must be a string"},
        {R"({"product": {"au": 1}})", "$.product.au: missing 'manufacturer'"},
        {R"({"product": {"au": {"manufacturer": "Orvn"}}})", "$.product.au: missing 'subtype'"},
        {R"({"product": {"au": {"manufacturer": "Orvn", "subtype": 5}}})",
         "$.product.au.subtype: must be a string"},
        {R"({"product": {"au": {"manufacturer": "Orv", "subtype": "Tst1"}}})", au},
        {R"({"product": {"au": {"manufacturer": "Orvne", "subtype": "Tst1"}}})", au},
        {R"({"product": {"au": {"manufacturer": "Orvn", "subtype": "Ts\u007f1"}}})", au},
        {R"({"product": {"au": {"manufacturer": "Or\tn", "subtype": "Tst1"}}})", au},
        {R"({"product": {"au": {"manufacturer": "Or\u00e9", "subtype": "Tst1"}}})", au},
    });
}

TEST(ProjectReaderErrors, GraphAndNodes) {
    // Shared by four kinds of bad id: a space, nothing at all, a dot and a letter outside ASCII.
    // The empty id is present as a member, so it gets past getString() and is refused by
    // isValidId(). The dot is kept out because it separates node from port in connections.
    const char* badId = "$.graph.nodes[0].id: use letters, digits, '_' or '-'";
    // The id "a b" appears twice: without a type the missing type is reported, with a type the bad
    // id. This pins that both strings are read before the id's characters are checked.
    expectErrors({
        {R"({"graph": null})", "$: missing 'graph'"},
        {R"({"graph": []})", "$.graph: missing 'nodes'"},
        {R"({"graph": {"nodes": null}})", "$.graph: missing 'nodes'"},
        {R"({"graph": {"nodes": {}}})", "$.graph.nodes: must be an array"},
        {R"({"graph": {"nodes": [3]}})", "$.graph.nodes[0]: must be an object"},
        {R"({"graph": {"nodes": [{"type": "gain"}]}})", "$.graph.nodes[0]: missing 'id'"},
        {R"({"graph": {"nodes": [{"id": "a b"}]}})", "$.graph.nodes[0]: missing 'type'"},
        {R"({"graph": {"nodes": [{"id": 1, "type": "gain"}]}})",
         "$.graph.nodes[0].id: must be a string"},
        {R"({"graph": {"nodes": [{"id": "a", "type": true}]}})",
         "$.graph.nodes[0].type: must be a string"},
        {R"({"graph": {"nodes": [{"id": "a b", "type": "gain"}]}})", badId},
        {R"({"graph": {"nodes": [{"id": "", "type": "gain"}]}})", badId},
        {R"({"graph": {"nodes": [{"id": "a.b", "type": "gain"}]}})", badId},
        {R"({"graph": {"nodes": [{"id": "\u00e9", "type": "gain"}]}})", badId},
        {R"({"graph": {"nodes": [{"id": "a", "type": "gain"}, {"id": "a", "type": "mix"}]}})",
         "$.graph.nodes[1].id: duplicate node id 'a'"},
        {R"({"graph": {"nodes": [{"id": "a", "type": "gain", "params": 1}]}})",
         "$.graph.nodes[0].params: must be an object"},
        {R"({"graph": {"nodes": [{"id": "a", "type": "gain", "params": []}]}})",
         "$.graph.nodes[0].params: must be an object"},
        {R"({"graph": {"nodes": [{"id": "a", "type": "gain", "data": "x"}]}})",
         "$.graph.nodes[0].data: must be an object"},
        // Nodes are read whole before the first connection.
        {R"({"graph": {"nodes": [{"id": "a"}], "connections": 1}})",
         "$.graph.nodes[0]: missing 'type'"},
    });
}

TEST(ProjectReaderErrors, ConnectionsInBothForms) {
    // A good first entry moves the fault to index 1, which shows that the path follows the
    // position in the list.
    const char* q1 = "$.graph.connections[1]: connection must look like \"source -> target.port\"";
    // The messages quote the reference with its spaces. "a -> b -> c" splits at the first arrow
    // and leaves " b -> c", which cannot be an id. "->" has two empty ends, and the source is
    // reported because it is parsed first. In the object form, a bad "from" likewise wins over a
    // "to" of the wrong type.
    expectErrors({
        {R"({"graph": {"connections": null}})", "$.graph: missing 'connections'"},
        {R"({"graph": {"connections": "in -> out"}})", "$.graph.connections: must be an array"},
        // String form.
        {R"({"graph": {"connections": ["in -> out", "in - > out"]}})", q1},
        {R"({"graph": {"connections": ["in -> out", "inout"]}})", q1},
        {R"({"graph": {"connections": ["in -> out", ""]}})", q1},
        {R"({"graph": {"connections": ["in -> out", "-"]}})", q1},
        {R"({"graph": {"connections": ["a -> b -> c"]}})",
         "$.graph.connections[0]: invalid node reference ' b -> c'"},
        {R"({"graph": {"connections": ["a.b.c -> out"]}})",
         "$.graph.connections[0]: invalid port reference 'a.b.c '"},
        {R"({"graph": {"connections": [".x -> out"]}})",
         "$.graph.connections[0]: invalid node reference '.x '"},
        {R"({"graph": {"connections": ["in -> out.a b"]}})",
         "$.graph.connections[0]: invalid port reference ' out.a b'"},
        {R"({"graph": {"connections": ["->"]}})",
         "$.graph.connections[0]: invalid node reference ''"},
        {R"({"graph": {"connections": ["in ->  "]}})",
         "$.graph.connections[0]: invalid node reference '  '"},
        // Object form: each reference has its own member path.
        {R"({"graph": {"connections": [{}]}})", "$.graph.connections[0]: missing 'from'"},
        {R"({"graph": {"connections": [{"from": "in"}]}})", "$.graph.connections[0]: missing 'to'"},
        {R"({"graph": {"connections": [{"from": 1, "to": "out"}]}})",
         "$.graph.connections[0].from: must be a string"},
        {R"({"graph": {"connections": [{"from": ".x", "to": 5}]}})",
         "$.graph.connections[0].from: invalid node reference '.x'"},
        {R"({"graph": {"connections": [{"from": "in", "to": 5}]}})",
         "$.graph.connections[0].to: must be a string"},
        {R"({"graph": {"connections": [{"from": "in", "to": "out..x"}]}})",
         "$.graph.connections[0].to: invalid port reference 'out..x'"},
        {R"({"graph": {"connections": [{"from": "in x", "to": "out"}]}})",
         "$.graph.connections[0].from: invalid node reference 'in x'"},
        // Anything else.
        {R"({"graph": {"connections": [5]}})",
         "$.graph.connections[0]: connection must be a string or an object"},
        {R"({"graph": {"connections": [null]}})",
         "$.graph.connections[0]: connection must be a string or an object"},
    });
}

TEST(ProjectReaderErrors, Controls) {
    const char* q2 = "$.parameters[0].taper: must be \"linear\", \"log\" or \"slow\"";
    const char* q3 =
        "$.parameters[0].visibleWhen: must be {\"param\": control id, \"equals\": value}";
    const char* badId = "$.parameters[0].id: use letters, digits, '_' or '-'";
    // Shared by defaults above and below the range. With two labels the range is 0 to 1, so a
    // default of 2 names a step that does not exist.
    const char* range = "$.parameters[0].default: must lie between min and max";
    // The minimal project has no "parameters", so each patch adds the complete list. A lone "min"
    // of 2 fails against the default max of 1. "Log" with a capital is refused because the taper
    // names are compared exactly.
    expectErrors({
        {R"({"parameters": {}})", "$.parameters: must be an array"},
        {R"({"parameters": [1]})", "$.parameters[0]: must be an object"},
        {R"({"parameters": [{}]})", "$.parameters[0]: missing 'id'"},
        {R"({"parameters": [{"id": 7}]})", "$.parameters[0].id: must be a string"},
        {R"({"parameters": [{"id": ""}]})", badId},
        {R"({"parameters": [{"id": "a.b"}]})", badId},
        {R"({"parameters": [{"id": "g", "name": 1}]})", "$.parameters[0].name: must be a string"},
        {R"({"parameters": [{"id": "g", "unit": 1}]})", "$.parameters[0].unit: must be a string"},
        {R"({"parameters": [{"id": "g", "decimals": "2"}]})",
         "$.parameters[0].decimals: must be a number"},
        {R"({"parameters": [{"id": "g", "decimals": true}]})",
         "$.parameters[0].decimals: must be a number"},
        {R"({"parameters": [{"id": "g", "widget": 1}]})",
         "$.parameters[0].widget: must be a string"},
        {R"({"parameters": [{"id": "g", "taper": "fast"}]})", q2},
        {R"({"parameters": [{"id": "g", "taper": "Log"}]})", q2},
        {R"({"parameters": [{"id": "g", "taper": 1}]})", "$.parameters[0].taper: must be a string"},
        {R"({"parameters": [{"id": "g", "visibleWhen": 1}]})", q3},
        {R"({"parameters": [{"id": "g", "visibleWhen": []}]})", q3},
        {R"({"parameters": [{"id": "g", "visibleWhen": {}}]})",
         "$.parameters[0].visibleWhen: missing 'param'"},
        {R"({"parameters": [{"id": "g", "visibleWhen": {"param": 1}}]})",
         "$.parameters[0].visibleWhen.param: must be a string"},
        {R"({"parameters": [{"id": "g", "visibleWhen": {"param": "h", "equals": "1"}}]})",
         "$.parameters[0].visibleWhen.equals: must be a number"},
        {R"({"parameters": [{"id": "g", "min": 1, "max": 1}]})",
         "$.parameters[0]: 'max' must be greater than 'min'"},
        {R"({"parameters": [{"id": "g", "min": 2}]})",
         "$.parameters[0]: 'max' must be greater than 'min'"},
        {R"({"parameters": [{"id": "g", "min": "0"}]})", "$.parameters[0].min: must be a number"},
        {R"({"parameters": [{"id": "g", "max": null}]})", "$.parameters[0].max: must be a number"},
        {R"({"parameters": [{"id": "g", "labels": "A"}]})",
         "$.parameters[0].labels: must be an array of at least two strings"},
        {R"({"parameters": [{"id": "g", "labels": ["A"]}]})",
         "$.parameters[0].labels: must be an array of at least two strings"},
        {R"({"parameters": [{"id": "g", "labels": ["A", 2]}]})",
         "$.parameters[0].labels: must contain strings"},
        {R"({"parameters": [{"id": "g", "default": 2}]})", range},
        {R"({"parameters": [{"id": "g", "default": -0.1}]})", range},
        {R"({"parameters": [{"id": "g", "labels": ["A", "B"], "default": 2}]})", range},
        {R"({"parameters": [{"id": "g", "default": "0"}]})",
         "$.parameters[0].default: must be a number"},
        {R"({"parameters": [{"id": "g", "targets": {}}]})",
         "$.parameters[0].targets: must be an array"},
        {R"({"parameters": [{"id": "g"}, {"id": "g"}]})",
         "$.parameters[1].id: duplicate parameter id 'g'"},
        // The duplicate id is found only after the targets are read.
        {R"({"parameters": [{"id": "g"}, {"id": "g", "targets": [{"param": "gain"}]}]})",
         "$.parameters[1].targets[0]: missing 'node'"},
    });
}

TEST(ProjectReaderErrors, ControlsAutomatableOfTheWrongTypeIsTheLibrarysTypeError) {
    const Json root = patched(R"({"parameters": [{"id": "g", "automatable": 1}]})");
    // The library's exception is not a ProjectError, so errorOf() would let it through; fromJson()
    // is therefore called directly. The number 1 shows that get<bool>() does not convert numbers.
    EXPECT_THROW(Project::fromJson(root, ""), Json::type_error);
    EXPECT_EQ(errorOf(patched(R"({"parameters": [{"id": "g", "automatable": false}]})")),
              "(no error)");
}

TEST(ProjectReaderErrors, Targets) {
    const char* t = "$.parameters[0].targets[0]";
    // Builds the expected text from the member's suffix: at(".skew", "must be > 0") gives
    // "$.parameters[0].targets[0].skew: must be > 0". An empty suffix stands for a fault of the
    // target as a whole.
    auto at = [&](const char* suffix, const char* message) {
        return std::string(t) + suffix + ": " + message;
    };
    const std::string q4 = at(".scale", "must be \"linear\" or \"log\"");
    const std::string log = at("", "log scale needs positive 'from' and 'to'");
    // The 3 is the number of labels in the control, not of values given. A "values" that is no
    // array gets the same message as a list of the wrong length.
    const std::string count = at(".values", "needs exactly one value per label (3)");
    // Each row is a control without its id, followed by the expected message. The rows hold
    // std::string because at() returns temporaries, to which a plain pointer would be left
    // dangling.
    const std::string cases[][2] = {
        {R"({"targets": [1]})", at("", "must be an object")},
        {R"({"targets": [{"param": "gain"}]})", at("", "missing 'node'")},
        {R"({"targets": [{"node": "amp"}]})", at("", "missing 'param'")},
        {R"({"targets": [{"node": 1, "param": "gain"}]})", at(".node", "must be a string")},
        {R"({"targets": [{"node": "amp", "param": "gain", "from": "0"}]})",
         at(".from", "must be a number")},
        {R"({"targets": [{"node": "amp", "param": "gain", "to": [1]}]})",
         at(".to", "must be a number")},
        {R"({"targets": [{"node": "amp", "param": "gain", "skew": 0}]})",
         at(".skew", "must be > 0")},
        {R"({"targets": [{"node": "amp", "param": "gain", "skew": -1}]})",
         at(".skew", "must be > 0")},
        {R"({"targets": [{"node": "amp", "param": "gain", "scale": "exp"}]})", q4},
        {R"({"targets": [{"node": "amp", "param": "gain", "scale": "log"}]})", log},  // min 0
        {R"({"targets": [{"node": "amp", "param": "gain", "scale": "log", "from": 20, "to": 0}]})",
         log},
        {R"({"targets": [{"node": "amp", "param": "gain", "values": [1, 2]}]})",
         at(".values", "only parameters with 'labels' can map steps to values")},
        {R"({"labels": ["A", "B", "C"], "targets": [{"node": "amp", "param": "m", "values": [1, 2]}]})",
         count},
        {R"({"labels": ["A", "B", "C"], "targets": [{"node": "amp", "param": "m", "values": 5}]})",
         count},
        {R"({"labels": ["A", "B", "C"],
             "targets": [{"node": "amp", "param": "m", "values": [1, "2", 3]}]})",
         at(".values", "must contain numbers")},
        {R"({"labels": ["A", "B", "C"],
             "targets": [{"node": "amp", "param": "m", "values": [1, true, 3]}]})",
         at(".values", "must contain numbers")},
        {R"({"targets": [{"node": "amp", "param": "gain"}, {"node": "amp"}]})",
         "$.parameters[0].targets[1]: missing 'param'"},
    };
    for (const auto& [control, error] : cases) {
        Json root = minimalProject();
        Json spec = Json::parse(control);
        // Added here so that the rows show only what matters to the target. Without it each case
        // would stop at the control's missing id.
        spec["id"] = "g";
        // Json::array() makes sure of a list with one control. Plain braces around a single Json
        // value may copy that value instead, depending on the compiler.
        root["parameters"] = Json::array({spec});
        EXPECT_EQ(errorOf(root), error) << control;
    }
}

TEST(ProjectReaderErrors, PresetsModulationsAndGui) {
    // A name that is absent, empty or not a string gives one and the same message. The amounts
    // 1.01 and -1.5 lie outside the range on either side; the ends 1 and -1 are accepted and
    // tested with the modulation targets below.
    expectErrors({
        {R"({"presets": {}})", "$.presets: must be an array of {\"name\": ..., \"values\": {...}}"},
        {R"({"presets": [1]})", "$.presets[0]: a preset must be an object"},
        {R"({"presets": [{}]})", "$.presets[0].name: a preset needs a name"},
        {R"({"presets": [{"name": ""}]})", "$.presets[0].name: a preset needs a name"},
        {R"({"presets": [{"name": 3}]})", "$.presets[0].name: a preset needs a name"},
        {R"({"presets": [{"name": "A", "values": []}]})",
         "$.presets[0].values: must map parameter ids to values"},
        {R"({"modulations": "lfo"})",
         "$.modulations: must be an array of {\"source\": ..., \"target\": ..., \"amount\": ...}"},
        {R"({"modulations": [1]})", "$.modulations[0]: must be an object"},
        {R"({"modulations": [{}]})", "$.modulations[0]: missing 'source'"},
        {R"({"modulations": [{"source": "lfo"}]})", "$.modulations[0]: missing 'target'"},
        {R"({"modulations": [{"source": "lfo", "target": 3}]})",
         "$.modulations[0].target: must be a string"},
        {R"({"modulations": [{"source": "lfo", "target": "g", "amount": 1.01}]})",
         "$.modulations[0].amount: must lie between -1 and 1"},
        {R"({"modulations": [{"source": "lfo", "target": "g", "amount": -1.5}]})",
         "$.modulations[0].amount: must lie between -1 and 1"},
        {R"({"modulations": [{"source": "lfo", "target": "g", "amount": "0.5"}]})",
         "$.modulations[0].amount: must be a number"},
        {R"({"gui": []})", "$.gui: must be an object"},
        {R"({"gui": "layout"})", "$.gui: must be an object"},
    });
}

// ---- What reads, with defaults and repairs ---------------------------------------

TEST(ProjectReader, MinimalProjectTakesTheDefaults) {
    // These checks fix what a file means when it leaves a member out. Changing a default in the
    // reader or in the structs changes how such files load.
    const Project p = Project::fromJson(minimalProject(), "/projects/test");
    EXPECT_EQ(p.product.id, "com.orvane.test");
    EXPECT_EQ(p.product.name, "Test");
    EXPECT_EQ(p.product.vendor, "Orvane");
    // The only product default that is not an empty string.
    EXPECT_EQ(p.product.version, "0.1.0");
    EXPECT_EQ(p.product.url, "");
    EXPECT_EQ(p.product.description, "");
    EXPECT_EQ(p.product.auManufacturer, "");
    EXPECT_EQ(p.product.auSubtype, "");
    EXPECT_TRUE(p.nodes.empty());
    EXPECT_TRUE(p.connections.empty());
    EXPECT_TRUE(p.parameters.empty());
    EXPECT_TRUE(p.presets.empty());
    EXPECT_TRUE(p.modulations.empty());
    // The reader leaves this member alone when "gui" is absent, so the empty object is the initial
    // value in Project itself.
    EXPECT_EQ(p.gui, Json::object());
    // fromJson() stores the folder just as it is passed and does not look for it on disk, so the
    // name need not exist.
    EXPECT_EQ(p.dir, "/projects/test");
}

TEST(ProjectReader, VersionsWithIntegerPartZeroLoad) {
    // trunc() turns each of these into zero. For -0.9 that is negative zero, which compares equal
    // to 0.
    for (const char* patch :
         {R"({"orvane": 0})", R"({"orvane": 0.9})", R"({"orvane": -0.9})", R"({"orvane": 0.0})"}) {
        EXPECT_EQ(errorOf(patched(patch)), "(no error)") << patch;
    }
}

TEST(ProjectReader, ProductWithAllMembersAndAuCodes) {
    // The id, name and vendor come from the minimal project through the merge. "editor" is a
    // member the reader does not know, and it must not cause a fault.
    const Project p = read(R"({"product": {"version": "2.1", "url": "https://orvane.test",
        "description": "A test", "au": {"manufacturer": "Or n", "subtype": "~!@#"},
        "editor": {"zoom": 2}}})");
    EXPECT_EQ(p.product.version, "2.1");
    EXPECT_EQ(p.product.url, "https://orvane.test");
    EXPECT_EQ(p.product.description, "A test");
    EXPECT_EQ(p.product.auManufacturer, "Or n");  // bytes 32 and 126 are printable
    EXPECT_EQ(p.product.auSubtype, "~!@#");
}

TEST(ProjectReader, NodesKeepTheirParamsAndDataWhole) {
    // The second node carries nested JSON in both members, to show that it is kept at any depth,
    // and an unknown "x", which is ignored. The first node has neither member and must end up with
    // two empty objects.
    const Project p = read(R"({"graph": {"nodes": [
        {"id": "in", "type": "input"},
        {"id": "Amp_1", "type": "gain", "params": {"gain": -6, "mode": "soft", "on": true},
         "data": {"ir": "assets/hall.wav", "list": [1, {"a": 2}]}, "x": 100},
        {"id": "amp_1", "type": "gain"}]}})");
    // A wrong count ends the test here, before the lines below index nodes that are not there.
    ASSERT_EQ(p.nodes.size(), 3u);
    EXPECT_EQ(p.nodes[0].id, "in");
    EXPECT_EQ(p.nodes[0].type, "input");
    EXPECT_EQ(p.nodes[0].params, Json::object());
    EXPECT_EQ(p.nodes[0].data, Json::object());
    EXPECT_EQ(p.nodes[1].params, Json::parse(R"({"gain": -6, "mode": "soft", "on": true})"));
    EXPECT_EQ(p.nodes[1].data, Json::parse(R"({"ir": "assets/hall.wav", "list": [1, {"a": 2}]})"));
    EXPECT_EQ(p.nodes[2].id, "amp_1");  // ids differ by case: no duplicate
}

TEST(ProjectReader, ConnectionsInBothFormsWithTrimmedReferences) {
    // The connection is held as Json so that one table can mix both forms: a string literal
    // becomes a JSON string, and a braced list of name and value pairs becomes an object.
    struct Case {
        Json connection;
        ConnectionSpec expected;
    };
    // Together the rows use all six characters that trim() strips: spaces in the second and third,
    // the other five in the fourth. "a." reads like "a" with an empty port. The project has no
    // nodes at all, so these rows also show that connections are not checked against them.
    const Case cases[] = {
        {"in->out", {"in", "", "out", ""}},
        {"in -> out", {"in", "", "out", ""}},
        {" in . main  ->  out ", {"in", "main", "out", ""}},
        {"\tin.main\n->\vout.side\f\r", {"in", "main", "out", "side"}},
        {"a-1->b_2.in-2", {"a-1", "", "b_2", "in-2"}},  // '-' in ids; the first "->" splits
        {{{"from", "a."}, {"to", "b.side"}}, {"a", "", "b", "side"}},
        {{{"from", " a . x "}, {"to", "b"}, {"gain", 2}}, {"a", "x", "b", ""}},
        {{{"from", "ghost"}, {"to", "nowhere.port"}}, {"ghost", "", "nowhere", "port"}},
    };
    Json root = minimalProject();
    // All cases go into one project, so entry i of the result must match case i, which tests the
    // order as well.
    for (const Case& c : cases) root["graph"]["connections"].push_back(c.connection);
    const Project p = Project::fromJson(root, "");
    ASSERT_EQ(p.connections.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].connection.dump());
        EXPECT_EQ(p.connections[i].fromNode, cases[i].expected.fromNode);
        EXPECT_EQ(p.connections[i].fromPort, cases[i].expected.fromPort);
        EXPECT_EQ(p.connections[i].toNode, cases[i].expected.toNode);
        EXPECT_EQ(p.connections[i].toPort, cases[i].expected.toPort);
    }
}

TEST(ProjectReader, ControlDefaults) {
    // Only the id is given. The name is then taken from the id and the default value from min; the
    // rest are fixed values.
    const Project p = read(R"({"parameters": [{"id": "drive"}]})");
    ASSERT_EQ(p.parameters.size(), 1u);
    const ParameterSpec& c = p.parameters[0];
    EXPECT_EQ(c.name, "drive");
    EXPECT_EQ(c.unit, "");
    EXPECT_EQ(c.min, 0);
    EXPECT_EQ(c.max, 1);
    EXPECT_EQ(c.defaultValue, 0);
    EXPECT_EQ(c.decimals, 2);
    EXPECT_TRUE(c.labels.empty());
    EXPECT_TRUE(c.automatable);
    EXPECT_EQ(c.widget, "");
    EXPECT_EQ(c.visibleParam, "");
    // With no "visibleWhen" the reader does not set this, so it is the initial value in
    // ParameterSpec. The reader's own fallback for a missing "equals" is also 1.
    EXPECT_EQ(c.visibleEquals, 1);
    EXPECT_TRUE(c.targets.empty());
    EXPECT_EQ(c.taper, ParameterSpec::TaperLinear);
}

TEST(ProjectReader, ControlMembers) {
    // The values differ from the defaults, so a member that was skipped would show up. "color" is
    // unknown to the reader and is ignored.
    const Project p = read(R"({"parameters": [{"id": "cutoff", "name": "Cutoff", "unit": "Hz",
        "min": 20, "max": 20000, "default": 1000, "decimals": 0, "automatable": false,
        "widget": "knob", "taper": "log", "color": "red"}]})");
    const ParameterSpec& c = p.parameters.at(0);
    EXPECT_EQ(c.name, "Cutoff");
    EXPECT_EQ(c.unit, "Hz");
    EXPECT_EQ(c.min, 20);
    EXPECT_EQ(c.max, 20000);
    EXPECT_EQ(c.defaultValue, 1000);
    EXPECT_EQ(c.decimals, 0);
    EXPECT_FALSE(c.automatable);
    EXPECT_EQ(c.widget, "knob");
    EXPECT_EQ(c.taper, ParameterSpec::TaperLog);
    // "log" is covered by the control above; these two complete the set of accepted taper names.
    EXPECT_EQ(read(R"({"parameters": [{"id": "a", "taper": "slow"}]})").parameters[0].taper,
              ParameterSpec::TaperSlow);
    EXPECT_EQ(read(R"({"parameters": [{"id": "a", "taper": "linear"}]})").parameters[0].taper,
              ParameterSpec::TaperLinear);
}

TEST(ProjectReader, DecimalsTruncateTowardZeroAndSaturateToThe32BitRange) {
    // The numbers are kept as text so that the JSON parser sees each spelling and picks its own
    // type: 18446744073709551615 becomes an unsigned integer and 1e20 a double. Both must go
    // through double to the same limit. 2147483647.9 exceeds the range only by its fraction, which
    // truncation removes.
    const struct {
        const char* decimals;
        int expected;
    } cases[] = {
        {"2.9", 2},
        {"-1.5", -1},
        {"3", 3},
        {"1e20", INT_MAX},  // beyond the range of int: saturated, not undefined
        {"-1e20", INT_MIN},
        {"2147483647.9", INT_MAX},
        {"18446744073709551615", INT_MAX},  // an unsigned JSON integer
        {"-2147483648.5", INT_MIN},
    };
    for (const auto& c : cases) {
        const std::string patch =
            std::string(R"({"parameters": [{"id": "g", "decimals": )") + c.decimals + "}]}";
        EXPECT_EQ(read(patch.c_str()).parameters[0].decimals, c.expected) << c.decimals;
    }
}

TEST(ProjectReader, LabelsFixTheRangeAndDecimals) {
    // "max" is a string on purpose: if it were read despite the labels, the project would fail
    // with "must be a number". "min" and "decimals" hold usable numbers that must still be
    // replaced.
    const Project p = read(R"({"parameters": [
        {"id": "mode", "labels": ["Off", "On"], "min": 5, "max": "not read", "decimals": 4},
        {"id": "shape", "labels": ["A", "B", "C"], "default": 0.5}]})");
    const ParameterSpec& mode = p.parameters[0];
    EXPECT_EQ(mode.labels, (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(mode.min, 0);
    // The last of two steps, counted from 0; three labels give 2 below.
    EXPECT_EQ(mode.max, 1);
    EXPECT_EQ(mode.decimals, 0);
    EXPECT_EQ(mode.defaultValue, 0);
    EXPECT_EQ(p.parameters[1].max, 2);
    EXPECT_EQ(p.parameters[1].defaultValue, 0.5);  // defaults are not rounded to a step
}

TEST(ProjectReader, VisibleParamRepairs) {
    // The last two controls name each other. The repair clears only a control's own id and unknown
    // ids, so this circle stays as written. "early" names a control further down, which works only
    // because the repair runs after the whole list is read.
    const Project p = read(R"({"parameters": [
        {"id": "self", "visibleWhen": {"param": "self", "equals": 3}},
        {"id": "ghost", "visibleWhen": {"param": "missing"}},
        {"id": "early", "visibleWhen": {"param": "mode", "equals": 2}},
        {"id": "mode", "labels": ["A", "B", "C"], "visibleWhen": {"param": "early"}}]})");
    EXPECT_EQ(p.parameters[0].visibleParam, "");      // names itself: always shown
    EXPECT_EQ(p.parameters[1].visibleParam, "");      // names no control: always shown
    EXPECT_EQ(p.parameters[2].visibleParam, "mode");  // a later control counts
    EXPECT_EQ(p.parameters[2].visibleEquals, 2);
    EXPECT_EQ(p.parameters[3].visibleParam, "early");
    EXPECT_EQ(p.parameters[3].visibleEquals, 1);
}

TEST(ProjectReader, ControlMayShareItsIdWithANode) {
    // Duplicates are looked for within the nodes and within the parameters, each with a set of its
    // own, so one id can appear once in both lists.
    const Project p = read(R"({"graph": {"nodes": [{"id": "drive", "type": "saturator"}]},
        "parameters": [{"id": "drive"}]})");
    EXPECT_EQ(p.parameters.at(0).id, "drive");
}

TEST(ProjectReader, TargetDefaultsScalesAndStepValues) {
    // The "cutoff" control has min 0, so its log target has to give its own positive "from". The
    // target of "mode" gives "from" and "to" as well as "values", to show which of them wins.
    const Project p = read(R"({"parameters": [
        {"id": "gain", "min": -12, "max": 12, "targets": [
            {"node": "amp", "param": "gain"},
            {"node": "amp", "param": "trim", "from": 1, "to": -1, "skew": 2.5, "scale": "linear"}]},
        {"id": "cutoff", "targets": [
            {"node": "flt", "param": "freq", "from": 20, "to": 20000, "scale": "log"}]},
        {"id": "mode", "labels": ["A", "B", "C"], "targets": [
            {"node": "flt", "param": "type", "from": 7, "to": 9, "values": [0.5, -1, 2]}]}]})");
    const ParamTarget& plain = p.parameters[0].targets.at(0);
    EXPECT_EQ(plain.node, "amp");
    EXPECT_EQ(plain.param, "gain");
    EXPECT_EQ(plain.from, -12);  // the control's range
    EXPECT_EQ(plain.to, 12);
    EXPECT_EQ(plain.skew, 1);
    EXPECT_EQ(plain.scale, ParamTarget::Linear);
    EXPECT_TRUE(plain.values.empty());
    const ParamTarget& given = p.parameters[0].targets.at(1);
    // A falling range is allowed in a target: "from" may be greater than "to". Only a control's
    // own min and max have to rise.
    EXPECT_EQ(given.from, 1);
    EXPECT_EQ(given.to, -1);
    EXPECT_EQ(given.skew, 2.5);
    const ParamTarget& log = p.parameters[1].targets.at(0);
    EXPECT_EQ(log.scale, ParamTarget::Log);
    EXPECT_EQ(log.from, 20);
    EXPECT_EQ(log.to, 20000);
    const ParamTarget& steps = p.parameters[2].targets.at(0);
    // The values stay in the order given, one for each label, although the range is made from the
    // least and the greatest of them.
    EXPECT_EQ(steps.values, (std::vector<double>{0.5, -1, 2}));
    EXPECT_EQ(steps.from, -1);  // the values replace "from" and "to"
    EXPECT_EQ(steps.to, 2);
}

TEST(ProjectReader, PresetRepairs) {
    // A range of -5 to 10 lets both ends of the clamp show: 99 becomes 10 and -50 becomes -5.
    // "ghost" and "zzz" name no control and are dropped. So is "B" for "mode", because a label's
    // text is not accepted in place of its step number.
    const Project p = read(R"({"parameters": [{"id": "gain", "min": -5, "max": 10},
                                              {"id": "mode", "labels": ["A", "B"]}],
        "presets": [
            {"name": "Loud", "category": "Bass",
             "values": {"gain": 99, "ghost": 1, "mode": "B", "zzz": 0}},
            {"name": "Quiet", "category": 3, "values": {"gain": -50, "mode": 0.25}},
            {"name": "Empty"}]})");
    ASSERT_EQ(p.presets.size(), 3u);
    EXPECT_EQ(p.presets[0].name, "Loud");
    EXPECT_EQ(p.presets[0].category, "Bass");
    EXPECT_EQ(p.presets[0].values, (std::map<std::string, double>{{"gain", 10}}));  // clamped
    EXPECT_EQ(p.presets[1].category, "");  // not a string: empty
    // 0.25 lies between the two steps of "mode" and is kept: preset values are limited to the
    // range but not rounded.
    EXPECT_EQ(p.presets[1].values, (std::map<std::string, double>{{"gain", -5}, {"mode", 0.25}}));
    EXPECT_TRUE(p.presets[2].values.empty());
}

TEST(ProjectReader, ModulationTargetForms) {
    // The project has no nodes or controls here, so none of these sources and targets exists, and
    // they still read. The amounts -1 and 1 are the accepted ends of the range, and the first
    // entry leaves its amount out.
    const Project p = read(R"({"modulations": [
        {"source": "lfo", "target": "synth.filter1.cutoff"},
        {"source": "lfo", "target": "cutoff", "amount": -1},
        {"source": "env", "target": "amp.", "amount": 1}]})");
    ASSERT_EQ(p.modulations.size(), 3u);
    EXPECT_EQ(p.modulations[0].source, "lfo");
    EXPECT_EQ(p.modulations[0].targetNode, "synth");
    // Only the first dot splits, so the later one stays in the parameter name.
    EXPECT_EQ(p.modulations[0].targetParam, "filter1.cutoff");
    EXPECT_EQ(p.modulations[0].targetControl, "");
    EXPECT_EQ(p.modulations[0].amount, 0.5);
    EXPECT_EQ(p.modulations[1].targetControl, "cutoff");
    EXPECT_EQ(p.modulations[1].targetNode, "");
    EXPECT_EQ(p.modulations[1].amount, -1);
    EXPECT_EQ(p.modulations[2].targetNode, "amp");  // names are not checked here
    EXPECT_EQ(p.modulations[2].targetParam, "");
}

TEST(ProjectReader, GuiIsKeptWholeAndUnknownMembersAreIgnored) {
    // The "gui" object refers to a control "g" that does not exist, which shows that its content
    // is not examined. The unknown members sit at two levels, in the root and in "graph", where
    // the merge keeps the two required lists.
    const Project p = read(R"({"gui": {"width": 400, "layers": [{"kind": "knob", "param": "g"}]},
        "editor": {"positions": [1, 2]}, "graph": {"comment": "ignored"}})");
    EXPECT_EQ(p.gui, Json::parse(R"({"width": 400, "layers": [{"kind": "knob", "param": "g"}]})"));
}

// ---- Files and folders -----------------------------------------------------------

// A fresh folder under the system's temporary folder, removed afterwards.
class ProjectFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-reader-XXXXXX").string();
        // mkdtemp() writes the chosen name over the six X characters, so it needs a writable
        // buffer that ends with them. If it fails, this fatal check makes the framework skip the
        // test body.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Goes back first, because a test may have moved into the folder and some systems refuse
        // to remove the current one. Errors are swallowed so that cleaning up cannot fail a test.
        fs::current_path(startFolder_, ignored);
        fs::remove_all(root_, ignored);
    }

    // Creates missing parent folders and overwrites an existing file, so one test can write the
    // same path several times. The returned path is the form that messages from load() are
    // compared with.
    std::string write(const std::string& relative, const std::string& text) {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before load() opens the file.
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

    // The counterpart of errorOf() for files. The message starts with the file's path for opening
    // and parsing faults and with a JSON path for faults in the content.
    std::string errorOfLoad(const std::string& path) {
        try {
            Project::load(path);
        } catch (const ProjectError& e) {
            return e.what();
        }
        return "(no error)";
    }

    fs::path root_;
    // Taken when the fixture is constructed, before the test can change the working folder;
    // TearDown() returns to it.
    fs::path startFolder_ = fs::current_path();
};

// The connection leads to "out", which is not among the nodes; the reader accepts that. The text
// must end with the root's closing brace, because the nesting test removes the last character to
// add a member.
const char* const kProjectText = R"({"orvane": 0,
    "product": {"id": "com.orvane.files", "name": "Files", "vendor": "Orvane"},
    "graph": {"nodes": [{"id": "in", "type": "input"}], "connections": ["in -> out"]}})";

TEST_F(ProjectFiles, FolderWithOrWithoutSlashAndFileReadTheSameProject) {
    const std::string file = write("synth/project.json", kProjectText);
    const std::string folder = (root_ / "synth").string();
    for (const std::string& path : {folder, folder + "/", file}) {
        SCOPED_TRACE(path);
        const Project p = Project::load(path);
        EXPECT_EQ(p.product.id, "com.orvane.files");
        EXPECT_EQ(p.connections.size(), 1u);
        // No slash at the end, whichever way the project was named: the folder is the parent path
        // of ".../synth/project.json".
        EXPECT_EQ(p.dir, folder);
    }
}

TEST_F(ProjectFiles, RelativePathsAreMadeAbsoluteButNotNormalised) {
    write("synth/project.json", kProjectText);
    // This changes the folder of the whole process, not just of this test, so the fixture has to
    // restore it.
    fs::current_path(root_);
    // Read back rather than taken from root_, since the system may report the temporary folder
    // with links in its path resolved.
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(Project::load("synth").dir, cwd + "/synth");
    // "./synth/" first becomes "./synth/project.json", then gets the current folder in front and
    // loses only the file name, so the dot stays. The next case keeps its ".." in the same way.
    EXPECT_EQ(Project::load("./synth/").dir, cwd + "/./synth");
    EXPECT_EQ(Project::load("synth/../synth/project.json").dir, cwd + "/synth/../synth");
}

TEST_F(ProjectFiles, ResolveProjectFileJoinsOnlyExistingFolders) {
    const std::string file = write("fx/project.json", kProjectText);
    const std::string folder = (root_ / "fx").string();
    const std::string link = (root_ / "link").string();
    // The link counts as a folder, yet the joined path keeps the link's own name instead of the
    // folder it leads to.
    fs::create_directory_symlink(folder, link);
    // The first two rows show that a slash at the end is not doubled. The last three are not
    // existing folders, so they come back unchanged: a file, a name that does not exist and the
    // empty path.
    const std::string cases[][2] = {
        {folder, folder + "/project.json"},
        {folder + "/", folder + "/project.json"},
        {link, link + "/project.json"},  // links are followed
        {file, file},
        {folder + "/missing", folder + "/missing"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(Project::resolveProjectFile(path), expected) << path;
    }
}

TEST_F(ProjectFiles, MissingFilesCannotBeOpened) {
    const std::string missing = (root_ / "nothing").string();
    // This name is neither file nor folder, so it is opened as it stands and the message holds it
    // without "project.json".
    EXPECT_EQ(errorOfLoad(missing), missing + ": cannot open file");
    fs::create_directory(root_ / "empty");
    const std::string empty = (root_ / "empty").string();
    // An existing folder is joined with the file name before opening, so the message names the
    // file that was looked for inside it.
    EXPECT_EQ(errorOfLoad(empty), empty + "/project.json: cannot open file");
}

TEST_F(ProjectFiles, CommentsAreSkipped) {
    // Comments stand before, within and after the value, in line and block form, and one block
    // runs over two lines. The last line comment ends with the file instead of a newline.
    const std::string file = write("commented/project.json", R"(// Orvane project
{
  "orvane": 0, /* format version */
  "product": {"id": "p", "name": "N", "vendor": "V"}, // identity
  "graph": {"nodes": [ /* none yet */ ], "connections": []}
  /* trailing
     block */
}
// end)");
    EXPECT_EQ(Project::load(file).product.id, "p");
}

TEST_F(ProjectFiles, TextThatIsNotJsonIsInvalid) {
    // Each text fails in the parser before fromJson() sees it: nothing at all, an object cut off,
    // text after the value, a number too large and a comment left open. The third and fourth would
    // otherwise be complete objects with the right version.
    const std::string cases[] = {
        "",
        R"({"orvane": 0,)",
        R"({"orvane": 0} trailing)",
        R"({"orvane": 0, "x": 1e999})",  // beyond the range of a double
        "{\"orvane\": 0 /* unclosed comment",
    };
    for (const std::string& text : cases) {
        const std::string file = write("bad/project.json", text);
        const std::string error = errorOfLoad(file);
        // Only this part is compared in full. What follows is the JSON library's own wording, so
        // the test asks merely that there is some.
        const std::string prefix = file + ": invalid JSON: ";
        EXPECT_EQ(error.substr(0, prefix.size()), prefix) << text;
        EXPECT_GT(error.size(), prefix.size()) << "the parser's message follows: " << text;
    }
}

TEST_F(ProjectFiles, ContentFaultsKeepTheirJsonPath) {
    // The file also lacks a product and a graph, but the version is read first. load() adds no
    // file name here, as it does that only for faults of opening and parsing.
    const std::string file = write("v1/project.json", R"({"orvane": 1})");
    EXPECT_EQ(errorOfLoad(file), "$.orvane: unsupported format version (expected 0)");
}

TEST_F(ProjectFiles, DeepNestingFailsCleanly) {
    const std::string tooDeep = ": invalid JSON: nested deeper than 512 levels";
    // Far beyond the limit of 512. Both documents are well formed, so depth is the only reason to
    // refuse them, and the parse has to stop at the 513th container instead of building the rest.
    const int depth = 100000;
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_EQ(errorOfLoad(write("arrays/project.json", arrays)),
              (root_ / "arrays/project.json").string() + tooDeep);
    // Repeats the test with objects, because the parser reports the start of an object and of an
    // array as different events and the limit has to cover both.
    std::string objects;
    for (int i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "0" + std::string(depth, '}');
    EXPECT_EQ(errorOfLoad(write("objects/project.json", objects)),
              (root_ / "objects/project.json").string() + tooDeep);
}

TEST_F(ProjectFiles, NestingUpTo512LevelsLoads) {
    // Root object, "gui" object, then arrays: 512 levels in all load, 513 do not.
    auto withGuiDepth = [](int arrays) {
        std::string text = kProjectText;
        // Takes off the root's closing brace so that "gui" can be added as one more member; the
        // two braces at the end of the new text close "gui" and the root.
        text.pop_back();
        return text + R"(, "gui": {"deep": )" + std::string(arrays, '[') +
               std::string(arrays, ']') + "}}";
    };
    // Two objects and 510 arrays make 512, and the innermost array opens at depth 511, just under
    // the limit. With 511 arrays the last one opens at depth 512 and is refused.
    const Project p = Project::load(write("ok/project.json", withGuiDepth(510)));
    EXPECT_TRUE(p.gui.contains("deep"));
    const std::string file = write("deep/project.json", withGuiDepth(511));
    EXPECT_EQ(errorOfLoad(file), file + ": invalid JSON: nested deeper than 512 levels");
}

TEST(ParseJsonText, FollowsTheReadersRules) {
    EXPECT_EQ(parseJsonText(R"({"a": [1, 2]})", false), Json::parse(R"({"a": [1, 2]})"));
    // The newline ends the comment; without it the closing brace would be part of the comment and
    // the text would be invalid in both modes.
    const std::string commented = "{\"a\": 1 // note\n}";
    EXPECT_EQ(parseJsonText(commented, true), Json::parse(R"({"a": 1})"));
    EXPECT_THROW(parseJsonText(commented, false), JsonTextError) << "comments only when allowed";
    EXPECT_THROW(parseJsonText(R"({"a": 1} x)", true), JsonTextError) << "nothing after the value";
    EXPECT_THROW(parseJsonText("", true), JsonTextError);
    EXPECT_THROW(parseJsonText("1e999", true), JsonTextError) << "beyond a double";

    // Exactly at the limit, here with arrays alone and from memory, which shows that text and
    // files share one rule.
    EXPECT_NO_THROW(parseJsonText(std::string(512, '[') + std::string(512, ']'), false));
    try {
        parseJsonText(std::string(513, '[') + std::string(513, ']'), false);
        // Reached only if the parse returns normally. Without this line a lost limit would let the
        // test pass with nothing checked.
        ADD_FAILURE() << "513 levels must be refused";
    } catch (const JsonTextError& e) {
        // The bare message, as parseLimited() throws it; the file name and "invalid JSON" are
        // added by load() alone.
        EXPECT_STREQ(e.what(), "nested deeper than 512 levels");
    }
}

}  // namespace
}  // namespace orvane

/*
 * Assembles a Project in memory by appending specs to its lists; the building calls return the
 * builder itself, so a graph can be written as one chain. Nothing is validated here: ids are not
 * compared, and a connection or route may name a node that is added later or not at all. Endpoint
 * texts are cut at their first dot.
 */
#include "engine/testing/project_builder.h"

namespace orvane::testing {
namespace {

// "mix.in.l" gives node "mix" and port "in.l". Without a dot, npos as the length takes the whole
// text as the node and leaves the port empty.
void split(const std::string& endpoint, std::string& node, std::string& port) {
    const size_t dot = endpoint.find('.');
    node = endpoint.substr(0, dot);
    port = dot == std::string::npos ? std::string() : endpoint.substr(dot + 1);
}

}  // namespace

ProjectBuilder::ProjectBuilder(bool bare) {
    project_.product.id = "test";
    project_.product.name = "Test";
    if (!bare) node("in", "input").node("out", "output");
}

ProjectBuilder& ProjectBuilder::node(const std::string& id, const std::string& type, Json params,
                                     Json data) {
    project_.nodes.push_back(NodeSpec{id, type, std::move(params), std::move(data)});
    return *this;
}

ProjectBuilder& ProjectBuilder::connect(const std::string& from, const std::string& to) {
    ConnectionSpec c;
    split(from, c.fromNode, c.fromPort);
    split(to, c.toNode, c.toPort);
    project_.connections.push_back(c);
    return *this;
}

ProjectBuilder& ProjectBuilder::control(const std::string& id, double min, double max,
                                        double defaultValue, std::vector<ParamTarget> targets) {
    ParameterSpec p;
    p.id = id;
    p.name = id;
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
    p.targets = std::move(targets);
    // The id has served as the name too; the other overload does the appending.
    return control(p);
}

ProjectBuilder& ProjectBuilder::control(const ParameterSpec& spec) {
    project_.parameters.push_back(spec);
    return *this;
}

ProjectBuilder& ProjectBuilder::modulate(const std::string& source, const std::string& target,
                                         double amount) {
    ModulationSpec m;
    m.source = source;
    m.amount = amount;
    // The dot picks the kind of target: "tone" fills only targetControl, while "filt.freq" fills
    // targetNode "filt" and targetParam "freq".
    const size_t dot = target.find('.');
    if (dot == std::string::npos) {
        m.targetControl = target;
    } else {
        m.targetNode = target.substr(0, dot);
        m.targetParam = target.substr(dot + 1);
    }
    project_.modulations.push_back(m);
    return *this;
}

ParamTarget target(const std::string& node, const std::string& param, double from, double to) {
    ParamTarget t;
    t.node = node;
    t.param = param;
    t.from = from;
    t.to = to;
    return t;
}

}  // namespace orvane::testing

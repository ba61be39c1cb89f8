// The module catalogue: every module type of the engine's registry as one
// compact JSON text for the studio's graph editor and export side.
#include <nlohmann/json.hpp>

#include "engine/core/module.h"
#include "studio/cabi/c_text.h"
#include "studio/cabi/orvane_cabi.h"

namespace {

// Objects keep their members in ascending byte order of the keys (std::map), so
// the written order is fixed; floats are widened to doubles and written in the
// shortest form that reads back as the same double (0.1f as 0.10000000149011612).
using SortedJson = nlohmann::json;

SortedJson settingJson(const orvane::ParamDesc& p) {
    return {{"choices", p.choices},
            {"default", static_cast<double>(p.defaultValue)},
            {"max", static_cast<double>(p.max)},
            {"min", static_cast<double>(p.min)},
            {"name", p.name},
            {"structural", p.fixed},
            {"unit", p.unit}};
}

SortedJson moduleJson(const orvane::ModuleType& t) {
    SortedJson params = SortedJson::array();
    for (const orvane::ParamDesc& p : t.params) params.push_back(settingJson(p));
    return {{"description", t.description}, {"inputs", t.inputs},
            {"instrument", t.instrument},   {"meters", t.meters},
            {"modulator", t.modulator},     {"outputs", t.outputs},
            {"params", std::move(params)},  {"type", t.name}};
}

}  // namespace

extern "C" char* ov_modules_json(void) {
    try {
        SortedJson catalogue = SortedJson::array();
        for (const orvane::ModuleType& t : orvane::moduleTypes())
            catalogue.push_back(moduleJson(t));
        return orvane_studio::cabi::copy_text(
            catalogue.dump(-1, ' ', false, SortedJson::error_handler_t::replace));
    } catch (...) {
        return nullptr;  // memory exhausted
    }
}

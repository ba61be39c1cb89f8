/*
 * Reads many values of one engine by turning each name into an index or slot and asking the engine
 * for the number there. Parameter ids are looked up anew on every call, while a meter name is
 * looked up once and its outcome kept in the caller's map. param_values drops unknown ids; the two
 * vector readers put 0 in their place, so that result i belongs to name i.
 */
#include "studio/src/engine/values.h"

#include "studio/src/engine/text.h"

namespace orvane_studio::engine {
namespace {

// The engine's index of `id`, or -1 (also for an id with a NUL byte).
int index_of(ov_engine* engine, const std::string& id) {
    const std::optional<std::string> text = c_text(id);
    return text ? ov_engine_param_index(engine, text->c_str()) : -1;
}

}  // namespace

std::map<std::string, double> param_values(ov_engine* engine, const std::vector<std::string>& ids) {
    std::map<std::string, double> values;
    for (const std::string& id : ids) {
        const int index = index_of(engine, id);
        // Index 0 is a valid parameter, hence >= 0. For a repeated id, insert leaves the first
        // entry in place.
        if (index >= 0) values.insert({id, ov_engine_param(engine, index)});
    }
    return values;
}

std::vector<float> meter_values(ov_engine* engine,
                                std::map<std::string, std::optional<std::int32_t>>& slots,
                                const std::vector<std::string>& names) {
    std::vector<float> values;
    values.reserve(names.size());
    for (const std::string& name : names) {
        auto entry = slots.find(name);
        if (entry == slots.end()) {
            const std::optional<std::string> text = c_text(name);
            const int slot = text ? ov_engine_meter_slot(engine, text->c_str()) : -1;
            // A failed lookup is stored as well, as nullopt, so an unknown name costs the engine
            // one lookup and not one per call. It stays unknown until the map is cleared, even if
            // a new graph has that meter.
            entry =
                slots.emplace(name, slot >= 0 ? std::optional<std::int32_t>(slot) : std::nullopt)
                    .first;
        }
        values.push_back(entry->second ? ov_engine_read_meter(engine, *entry->second) : 0.0f);
    }
    return values;
}

std::vector<double> followed_values(ov_engine* engine, const std::vector<std::string>& ids) {
    std::vector<double> values;
    values.reserve(ids.size());
    for (const std::string& id : ids) {
        const int index = index_of(engine, id);
        values.push_back(index >= 0 ? ov_engine_param(engine, index) : 0.0);
    }
    return values;
}

}  // namespace orvane_studio::engine

// Readers of many values of one engine at once: parameters by id, meters by
// name through the meter-slot cache, and the values that DAW follow compares.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::engine {

// The meter-slot cache of the live engine: per meter name, the slot the engine
// gave for it, or none when it had no such meter. Filled by meter_values and
// emptied whenever the live engine loads a project (load_engine), so a slot or
// a "none" learnt from one graph is never applied to the next. Lock order: the
// audio lock first, then `lock`.
struct MeterSlots {
    std::mutex lock;
    std::map<std::string, std::optional<std::int32_t>> slots;
};

// id -> value of every id the engine knows; ids with a NUL byte or unknown to
// the engine are left out, a repeated id is present once.
std::map<std::string, double> param_values(ov_engine* engine, const std::vector<std::string>& ids);

// One value per name, in order: the meter's reading (peaks reset by it) or 0
// for a name without a meter. A name met for the first time is looked up and
// its outcome kept in `slots`; the caller holds the audio lock and the cache's
// lock.
std::vector<float> meter_values(ov_engine* engine,
                                std::map<std::string, std::optional<std::int32_t>>& slots,
                                const std::vector<std::string>& names);

// One value per id, in order; 0 for an id the engine does not know or one with
// a NUL byte.
std::vector<double> followed_values(ov_engine* engine, const std::vector<std::string>& ids);

}  // namespace orvane_studio::engine

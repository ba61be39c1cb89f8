// The bodies of "update_check" and "update_install" and what they answer:
// `Available` {version, current, notes} and the "update-progress" payload
// `Progress` {done, total}, in that order.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "studio/src/updater/pending.h"
#include "studio/src/updater/updater.h"

namespace orvane_studio::updater {

// The variable whose absolute URL replaces the configured endpoints.
inline constexpr const char* kUpdateUrlVariable = "ORVANE_UPDATE_URL";

nlohmann::ordered_json available(const Update& update);
nlohmann::ordered_json progress(std::uint64_t done, std::optional<std::uint64_t> total);

// Checks for an update with an updater built from `settings` (its endpoint
// replaced by ORVANE_UPDATE_URL when that is set): null when there is none,
// leaving `pending` as it was; else keeps the update in `pending` and answers
// its `Available`. Throws the URL parser's or the updater's error text.
nlohmann::ordered_json check_update(const Settings& settings, Pending& pending);

// Takes the pending update ("no update" when there is none), downloads,
// verifies and installs it, handing a `Progress` to `emit_progress` after
// every piece, then restarts. Returns only when the restart seam returns.
void install_update(const Settings& settings, Pending& pending,
                    const std::function<void(const nlohmann::ordered_json&)>& emit_progress);

}  // namespace orvane_studio::updater

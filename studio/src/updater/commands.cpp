/*
 * Answers the update check and the install. A check builds an updater, asks it for an update and
 * leaves what it found in the shared `Pending`; an install takes it from there, so a successful
 * check has to come first. Ordered JSON sends the keys out in the order they are assigned.
 */
#include "studio/src/updater/commands.h"

#include <cstdlib>
#include <stdexcept>

#include "studio/src/updater/error.h"

namespace orvane_studio::updater {
namespace {

// Whether `text` is well-formed UTF-8.
bool valid_text(const std::string& text) {
    // Building the JSON value accepts any bytes; it is dump() that throws on malformed UTF-8.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

nlohmann::ordered_json available(const Update& update) {
    nlohmann::ordered_json answer;
    answer["version"] = update.version;
    answer["current"] = update.current;
    answer["notes"] = update.notes ? nlohmann::ordered_json(*update.notes) : nullptr;
    return answer;
}

nlohmann::ordered_json progress(std::uint64_t done, std::optional<std::uint64_t> total) {
    nlohmann::ordered_json payload;
    payload["done"] = done;
    payload["total"] = total ? nlohmann::ordered_json(*total) : nullptr;
    return payload;
}

nlohmann::ordered_json check_update(const Settings& settings, Pending& pending) {
    UpdaterBuilder builder(settings);
    const char* variable = std::getenv(kUpdateUrlVariable);
    // A value that is not UTF-8 counts as unset, so the configured endpoints stay; UTF-8 that is
    // no URL is an error.
    if (variable && valid_text(variable)) {
        if (const auto error = url_parse_error(variable)) throw std::runtime_error(*error);
        builder.endpoints({variable});
    }
    const auto found = builder.build().check();
    if (!found) return nullptr;
    nlohmann::ordered_json answer = available(*found);
    pending.store(*found);
    return answer;
}

void install_update(const Settings& settings, Pending& pending,
                    const std::function<void(const nlohmann::ordered_json&)>& emit_progress) {
    // The update leaves `pending` before the download starts, so a failed install needs a new
    // check.
    const std::optional<Update> update = pending.take();
    if (!update) throw std::runtime_error("no update");
    const Updater updater = UpdaterBuilder(settings).build();
    std::uint64_t done = 0;
    updater.download_and_install(
        *update,
        [&](std::uint64_t length, std::optional<std::uint64_t> total) {
            // `length` is one piece, not the sum: pieces of 65536 and 100 report 65536, then
            // 65636.
            done += length;
            try {
                emit_progress(progress(done, total));
            } catch (const std::exception&) {
                // A progress event that cannot be sent is not a failed install.
            }
        },
        [] {});
    updater.restart();
}

}  // namespace orvane_studio::updater

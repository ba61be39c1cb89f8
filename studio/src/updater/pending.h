// The update found by the last successful check, kept for update_install. The
// lock is held only to swap or take the update, never across a network wait.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "studio/src/updater/update.h"

namespace orvane_studio::updater {

struct Pending {
    std::mutex lock;
    std::optional<Update> update;

    // Keeps `found` in place of whatever was kept.
    void store(Update found) {
        const std::lock_guard<std::mutex> guard(lock);
        update = std::move(found);
    }

    // The kept update, leaving nothing kept.
    std::optional<Update> take() {
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(update, std::nullopt);
    }
};

}  // namespace orvane_studio::updater

/*
 * Manages the engine's lifetime and keeps the peak meters as float bits in atomics, so they are
 * raised and taken without a lock.
 */
#include "studio/src/audio/shared.h"

#include <bit>

namespace orvane_studio::audio {

Shared::Shared(ov_engine* engine) : engine(engine ? engine : ov_engine_create()) {}

Shared::~Shared() { ov_engine_destroy(engine); }

void Shared::raise_peak(std::size_t which, float value) {
    auto& peak = peaks[which];
    std::uint32_t stored = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `stored`, so a larger peak written meanwhile ends the loop. NaN
    // compares false and is never stored.
    while (std::bit_cast<float>(stored) < value &&
           !peak.compare_exchange_weak(stored, std::bit_cast<std::uint32_t>(value),
                                       std::memory_order_relaxed)) {
    }
}

float Shared::take_peak(std::size_t which) {
    return std::bit_cast<float>(peaks[which].exchange(0, std::memory_order_relaxed));
}

}  // namespace orvane_studio::audio

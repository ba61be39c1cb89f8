// Control values and the meter slot table.
#include <bit>
#include <cmath>

#include "engine/core/engine.h"

namespace orvane {

// Stores control values and meter readings in relaxed atomics, so each can be read and written
// from different threads without a lock. Bad indices are ignored on write and read as 0. Meter
// names map to fixed slots that outlive a single graph.
void Engine::setParameter(int index, double value) {
    // A value that is not finite would reach the modules through the bindings.
    if (index < 0 || index >= kMaxControls || !std::isfinite(value)) return;
    values_[index].store(value, std::memory_order_relaxed);
}

double Engine::parameter(int index) const {
    if (index < 0 || index >= kMaxControls) return 0.0;
    return values_[index].load(std::memory_order_relaxed);
}

// The table only grows, so its size is the next free slot. The first caller sets the mode.
int Engine::meterSlotFor(const std::string& name, bool readAndReset) {
    auto it = meterSlots_.find(name);
    if (it != meterSlots_.end()) return it->second;
    if (meterSlots_.size() >= static_cast<size_t>(kMeterSlots)) return -1;
    const int slot = static_cast<int>(meterSlots_.size());
    meterModes_[slot].store(readAndReset ? 1 : 0, std::memory_order_relaxed);
    meterSlots_.emplace(name, slot);
    return slot;
}

int Engine::meterSlot(const std::string& name) const {
    if (graphMeters_.count(name) == 0) return -1;
    auto it = meterSlots_.find(name);
    return it == meterSlots_.end() ? -1 : it->second;
}

float Engine::readMeter(int slot) {
    if (slot < 0 || slot >= kMeterSlots) return 0.0f;
    // In mode 1 the read also clears the slot, so each stored value is seen once.
    const std::uint32_t bits = meterModes_[slot].load(std::memory_order_relaxed) == 1
                                   ? meterValues_[slot].exchange(0, std::memory_order_relaxed)
                                   : meterValues_[slot].load(std::memory_order_relaxed);
    return std::bit_cast<float>(bits);
}

}  // namespace orvane

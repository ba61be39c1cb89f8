// The edits that the GUI and the studio make, on their way to the host: a
// single-producer (main thread), single-consumer (process, or flush on the
// main thread) ring of 1024 slots, of which at most 1023 wait.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace orvane::plugin {

struct ParamEdit {
    enum Kind : std::uint8_t { GestureBegin = 0, Value = 1, GestureEnd = 2 };
    std::uint8_t kind = Value;
    std::int32_t index = -1;
    double value = 0;  // 0 for the gesture kinds
    // The parameter's CLAP id when the edit was pushed; all bits set for none.
    std::uint32_t clapId = 0xFFFFFFFFu;
};

class EditRing {
public:
    static constexpr std::uint32_t kSlots = 1024;

    // Producer side. False (and the edit dropped) when 1023 edits wait.
    bool push(const ParamEdit& edit) {
        const std::uint32_t write = write_.load(std::memory_order_relaxed);
        const std::uint32_t next = (write + 1) & (kSlots - 1);
        if (next == read_.load(std::memory_order_acquire)) return false;
        slots_[write] = edit;
        write_.store(next, std::memory_order_release);
        return true;
    }

    // Producer side: the slots a push may still fill.
    std::uint32_t freeSlots() const {
        const std::uint32_t write = write_.load(std::memory_order_relaxed);
        const std::uint32_t read = read_.load(std::memory_order_acquire);
        return (read - write - 1) & (kSlots - 1);
    }

    // Consumer side: hands every waiting edit to `take`, oldest first, without
    // allocating or locking.
    template <typename Take>
    void drain(Take&& take) {
        std::uint32_t read = read_.load(std::memory_order_relaxed);
        while (read != write_.load(std::memory_order_acquire)) {
            const ParamEdit edit = slots_[read];
            read = (read + 1) & (kSlots - 1);
            read_.store(read, std::memory_order_release);
            take(edit);
        }
    }

private:
    std::array<ParamEdit, kSlots> slots_{};
    std::atomic<std::uint32_t> write_{0};
    std::atomic<std::uint32_t> read_{0};
};

}  // namespace orvane::plugin

// Lock-free hand-over of compiled graphs between the control side and the
// audio side: one pending slot that the audio side takes, and the list of
// graphs the audio side replaced, which the control side frees. The audio side
// only exchanges and links pointers; it never frees a graph.
#pragma once

#include <atomic>
#include <memory>

#include "engine/core/graph.h"

namespace orvane::detail {

// Owns at most one graph waiting for the audio side.
class PendingSlot {
public:
    PendingSlot() = default;
    PendingSlot(const PendingSlot&) = delete;
    PendingSlot& operator=(const PendingSlot&) = delete;
    ~PendingSlot() { take(); }

    // Puts `graph` in the slot and returns what the slot held before.
    std::unique_ptr<Graph> exchange(std::unique_ptr<Graph> graph) noexcept {
        return std::unique_ptr<Graph>(slot_.exchange(graph.release(), std::memory_order_acq_rel));
    }
    // Empties the slot and returns what it held. An empty slot is seen with a
    // plain load, so the audio side pays for the exchange only when a graph waits.
    std::unique_ptr<Graph> take() noexcept {
        if (!slot_.load(std::memory_order_acquire)) return nullptr;
        return exchange(nullptr);
    }

private:
    std::atomic<Graph*> slot_{nullptr};
};

// Singly linked list (through Graph::next) of graphs the audio side retired.
class RetiredList {
public:
    RetiredList() = default;
    RetiredList(const RetiredList&) = delete;
    RetiredList& operator=(const RetiredList&) = delete;
    ~RetiredList() { freeAll(); }

    // Audio side: links `graph` in front of the list without freeing anything.
    void push(std::unique_ptr<Graph> graph) noexcept {
        Graph* g = graph.release();
        Graph* head = head_.load(std::memory_order_relaxed);
        do {
            g->next = head;
        } while (!head_.compare_exchange_weak(head, g, std::memory_order_release,
                                              std::memory_order_relaxed));
    }

    // Control side: detaches the whole list with one exchange and frees it.
    void freeAll() noexcept {
        Graph* g = head_.exchange(nullptr, std::memory_order_acquire);
        while (g) {
            std::unique_ptr<Graph> owned(g);
            g = g->next;
        }
    }

private:
    std::atomic<Graph*> head_{nullptr};
};

}  // namespace orvane::detail

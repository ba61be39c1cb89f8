// A preview input and the slot that hands it to the render callback.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvane_studio::audio {

// One preview input at the output rate; `right` is always as long as `left`.
// Shared read-only between the command side and the render callback once built.
struct Source {
    std::string id;  // a loop id, or "file:" and the file's path
    std::vector<float> left;
    std::vector<float> right;
};

// The current source of one input. The render callback only tries the lock,
// once per call, and takes a share of the source; the command side replaces it.
// A replaced source is kept on a retired list until the command side sees no
// render call holding it any more, so its samples are never freed on the
// audio thread.
class SourceSlot {
public:
    SourceSlot() = default;
    SourceSlot(const SourceSlot&) = delete;
    SourceSlot& operator=(const SourceSlot&) = delete;

    // Command side: makes `source` current (none clears it) and frees the
    // retired sources that nothing else holds.
    void replace(std::shared_ptr<const Source> source);
    // Command side: a share of the current source, waiting for the lock.
    std::shared_ptr<const Source> share() const;
    // Command side: frees the retired sources that nothing else holds.
    void collect();
    // Sources replaced but still held elsewhere (a render call in progress).
    std::size_t retired() const;

    // Render side: a share of the current source when the lock is free at
    // once, else none. Never waits, allocates or frees.
    std::shared_ptr<const Source> try_share() const;

private:
    mutable std::mutex lock_;  // guards current_ only: a swap or a copy
    std::shared_ptr<const Source> current_;

    mutable std::mutex retired_lock_;  // command side only
    std::vector<std::shared_ptr<const Source>> retired_;
};

}  // namespace orvane_studio::audio

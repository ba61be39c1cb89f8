// The memory one compiled graph may hold. A received project must not be able
// to exhaust a host's memory with a few small lines of JSON (a thousand delay
// nodes, each with seconds of line), so modules state in `prepare`, before they
// allocate, what their buffers will take; the compiler sums the statements of
// one graph and refuses the graph once the sum passes the limit.
#pragma once

#include <cstdint>
#include <exception>

namespace orvane {

// The most memory the modules of one compiled graph may state by default:
// 512 MiB, room for 128 delays with their 8-second stereo lines at 48 kHz, or
// 32 at 192 kHz, with reverbs and synths beside them.
inline constexpr std::uint64_t kMaxGraphBytes = std::uint64_t{512} << 20;

// Called by a module in `prepare`, on the compiling thread, before it
// allocates `bytes` for its buffers. Outside a compile it does nothing. Throws
// detail::MemoryLimitExceeded when the graph's sum passes its limit, so the
// module allocates nothing more.
void stateMemoryNeed(std::uint64_t bytes);

namespace detail {

// Thrown by stateMemoryNeed; the compiler turns it into a ProjectError of the
// node being prepared.
struct MemoryLimitExceeded : std::exception {
    MemoryLimitExceeded(std::uint64_t need, std::uint64_t limit) : need(need), limit(limit) {}
    const char* what() const noexcept override { return "graph memory limit exceeded"; }
    std::uint64_t need;
    std::uint64_t limit;
};

// Collects the statements made on this thread while it lives (one compile).
class MemoryNeedScope {
public:
    explicit MemoryNeedScope(std::uint64_t limit = kMaxGraphBytes);
    ~MemoryNeedScope();
    MemoryNeedScope(const MemoryNeedScope&) = delete;
    MemoryNeedScope& operator=(const MemoryNeedScope&) = delete;

    std::uint64_t total() const { return total_; }
    void add(std::uint64_t bytes);

private:
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
    MemoryNeedScope* outer_;
};

}  // namespace detail

}  // namespace orvane

/*
 * Charges stated bytes to the calling thread's innermost scope; nested scopes restore the one they
 * replaced, so they must end in reverse order.
 */
#include "engine/core/memory_need.h"

#include <cstdint>

namespace orvane {
namespace {

thread_local detail::MemoryNeedScope* current = nullptr;

}  // namespace

void stateMemoryNeed(std::uint64_t bytes) {
    if (current) current->add(bytes);
}

namespace detail {

MemoryNeedScope::MemoryNeedScope(std::uint64_t limit) : limit_(limit), outer_(current) {
    current = this;
}

MemoryNeedScope::~MemoryNeedScope() { current = outer_; }

void MemoryNeedScope::add(std::uint64_t bytes) {
    // Saturates, since a wrapped sum could slip under the limit.
    const std::uint64_t sum = bytes > UINT64_MAX - total_ ? UINT64_MAX : total_ + bytes;
    if (sum > limit_) throw MemoryLimitExceeded(sum, limit_);
    // A refused statement leaves the total unchanged.
    total_ = sum;
}

}  // namespace detail
}  // namespace orvane

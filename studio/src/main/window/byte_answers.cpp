/*
 * Holds byte answers in arrival order under one lock, with size_ kept equal to the sum of the held
 * sizes, so put() can evict from the front and take() can remove any one.
 */
#include "studio/src/main/window/byte_answers.h"

#include <algorithm>

#include "studio/src/main/adapter/secret.h"

namespace orvane_studio {

std::string ByteAnswers::put(Bytes bytes) {
    std::string ticket = random_token();
    const std::lock_guard<std::mutex> guard(lock_);
    size_ += bytes.size();
    kept_.emplace_back(ticket, std::move(bytes));
    // With a budget of 10 and answers of 6 and 3 held, adding 4 makes 13, so the 6 goes and 7
    // remain.
    while (kept_.size() > 1 && size_ > budget_) {
        size_ -= kept_.front().second.size();
        kept_.pop_front();
    }
    return ticket;
}

std::optional<Bytes> ByteAnswers::take(std::string_view ticket) {
    const std::lock_guard<std::mutex> guard(lock_);
    const auto it = std::find_if(kept_.begin(), kept_.end(),
                                 [&](const auto& kept) { return same_secret(kept.first, ticket); });
    if (it == kept_.end()) return std::nullopt;
    Bytes bytes = std::move(it->second);
    size_ -= bytes.size();
    kept_.erase(it);
    return bytes;
}

std::size_t ByteAnswers::count() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return kept_.size();
}

std::size_t ByteAnswers::size() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return size_;
}

}  // namespace orvane_studio

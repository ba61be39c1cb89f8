/*
 * Collects paths and times unsorted, then turns them into a sorted, duplicate-free list that can
 * be searched by halving. The builder appends path bytes to one string and notes offset and
 * length, and build() sorts indices instead of moving text. The finished object takes over that
 * string unchanged, so the offsets stay valid, and spans_ and times_ run in parallel by index.
 */
#include "plugin/live/file_times.h"

#include <algorithm>
#include <numeric>

namespace orvane::plugin {

void FileTimes::Builder::reserve(std::size_t files, std::size_t bytes) {
    text_.reserve(bytes);
    spans_.reserve(files);
    times_.reserve(files);
}

void FileTimes::Builder::add(std::string_view path, Time time) {
    spans_.emplace_back(text_.size(), path.size());
    text_.append(path);
    times_.push_back(time);
}

FileTimes FileTimes::Builder::build() && {
    FileTimes files;
    const std::string_view text = text_;
    auto path = [text](const std::pair<std::size_t, std::size_t>& span) {
        return text.substr(span.first, span.second);
    };
    // Sorting indices keeps a path's span and time together, as both are fetched through the same
    // index afterwards.
    std::vector<std::size_t> order(spans_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return path(spans_[a]) < path(spans_[b]); });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](std::size_t a, std::size_t b) {
                                return path(spans_[a]) == path(spans_[b]);
                            }),
                order.end());
    files.spans_.reserve(order.size());
    files.times_.reserve(order.size());
    for (const std::size_t index : order) {
        files.spans_.push_back(spans_[index]);
        files.times_.push_back(times_[index]);
    }
    // The lambda above views text_, so the move has to come after its last use.
    files.text_ = std::move(text_);
    return files;
}

const FileTimes::Time* FileTimes::find(std::string_view key) const {
    // Finds the first path not below `key`. Among "/p/a", "/p/a/c", "/p/b", the key "/p/a/c"
    // narrows [0,3) to [0,1), then to [1,1), and index 1 matches.
    std::size_t low = 0, high = size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (path(middle) < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low < size() && path(low) == key ? &times_[low] : nullptr;
}

void FileTimes::clear() {
    text_.clear();
    spans_.clear();
    times_.clear();
}

bool FileTimes::operator==(const FileTimes& other) const {
    if (size() != other.size() || times_ != other.times_) return false;
    // Compared path by path because the text blocks follow the order of adding, which may differ
    // between equal states.
    for (std::size_t i = 0; i < size(); ++i) {
        if (path(i) != other.path(i)) return false;
    }
    return true;
}

}  // namespace orvane::plugin

// Files with their last write times, sorted by path: the state of a watched
// folder. A sorted list rather than a tree: it is built once per look from
// what a walk found, and two states compare entry by entry in one pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::plugin {

class FileTimes {
public:
    using Time = std::filesystem::file_time_type;
    struct Entry {
        std::string path;
        Time time;
        bool operator==(const Entry&) const = default;
    };

    FileTimes() = default;
    // Takes the entries of a walk in any order; a path given twice is kept once.
    explicit FileTimes(std::vector<Entry> entries) : entries_(std::move(entries)) {
        std::sort(entries_.begin(), entries_.end(), byPath);
        entries_.erase(std::unique(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.path == b.path; }),
                       entries_.end());
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::size_t count(std::string_view path) const { return find(path) ? 1 : 0; }
    // The time recorded for `path`, or null.
    const Time* find(std::string_view path) const {
        const auto it = std::lower_bound(
            entries_.begin(), entries_.end(), path,
            [](const Entry& entry, std::string_view key) { return entry.path < key; });
        return it != entries_.end() && it->path == path ? &it->time : nullptr;
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    void clear() { entries_.clear(); }

    bool operator==(const FileTimes&) const = default;

private:
    static bool byPath(const Entry& a, const Entry& b) { return a.path < b.path; }

    std::vector<Entry> entries_;
};

}  // namespace orvane::plugin

// Files with their last write times, sorted by path: the state of a watched
// folder. A sorted list rather than a tree, its paths in one block of text:
// it is built once per look from what a walk found, with a handful of
// allocations rather than one per file, and two states compare entry by
// entry in one pass.
#pragma once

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
        std::string_view path;
        Time time;
        bool operator==(const Entry&) const = default;
    };

    // Collects the files of a walk, in any order.
    class Builder {
    public:
        // Room for `files` paths of `bytes` bytes in all.
        void reserve(std::size_t files, std::size_t bytes);
        void add(std::string_view path, Time time);
        // Sorts by path; a path added twice is kept once.
        FileTimes build() &&;

    private:
        friend class FileTimes;
        std::string text_;
        std::vector<std::pair<std::size_t, std::size_t>> spans_;  // offset, length in text_
        std::vector<Time> times_;
    };

    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    // The entry at `index` (below size()), in the order of paths.
    Entry operator[](std::size_t index) const { return {path(index), times_[index]}; }
    std::size_t count(std::string_view path) const { return find(path) ? 1 : 0; }
    // The time recorded for `path`, or null.
    const Time* find(std::string_view path) const;
    // The bytes of all paths together.
    std::size_t textSize() const { return text_.size(); }
    void clear();

    bool operator==(const FileTimes& other) const;

private:
    std::string_view path(std::size_t index) const {
        return std::string_view(text_).substr(spans_[index].first, spans_[index].second);
    }

    std::string text_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // sorted by their paths
    std::vector<Time> times_;
};

}  // namespace orvane::plugin

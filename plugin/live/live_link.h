// The live link: the studio names a project folder for a product in the
// file "<product id>.json" of the "LiveLink" folder in the user's data
// folder; the plug-in then plays that folder and watches its files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/project/project.h"
#include "plugin/live/file_times.h"

namespace orvane::plugin {

class LiveLink {
public:
    using Files = FileTimes;
    // A walk looks at this many entries at most, hidden ones included.
    static constexpr std::size_t kMaxEntries = 2000;

    // The folder linked to the product, or "" while the link is off: no
    // per-user folder, no readable file, not a JSON object, no non-empty
    // "project" text, or no such folder. Never throws.
    static std::string linkedProject(const std::string& productId);

    // The files a layout names (pictures, fonts, animations): the text values
    // of `gui` that look like a file below the project folder, at most
    // kMaxFirstFiles of them.
    static constexpr std::size_t kMaxFirstFiles = 64;
    static std::vector<std::string> layoutFiles(const Json& gui);

    // Starts watching `folder` from its present state.
    void watch(const std::string& folder);
    // Files below the folder (relative, "/" between folders) that are looked
    // at first, after project.json and before the walk, so that a folder
    // too large for one walk still shows their edits. Takes a new look.
    void watchFirst(std::vector<std::string> names);
    // Stops watching.
    void clear();
    // Path -> last write time of the folder's files: project.json and the
    // first files, then the rest recursively, skipping names that begin with
    // "." (and such folders whole), not following links to folders, stopping
    // after kMaxEntries entries in all. Never throws.
    Files snapshot() const;
    // True when the folder's files changed since the last look (the new state
    // is kept); false when nothing changed or nothing is watched.
    bool poll();

    const std::string& folder() const { return folder_; }
    const Files& files() const { return files_; }

private:
    std::string folder_;
    std::vector<std::string> first_;
    Files files_;
};

}  // namespace orvane::plugin

// Adding an audio file to a project as a sample: WAV and AIFF files are
// stored as they are, every other format converted to a 32-bit float stereo
// WAV at 48000 Hz, in the project's assets/samples folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "studio/src/library/result.h"

namespace orvane_studio::samples {

// The result of a sample import.
struct ImportedFile {
    std::string file;         // "assets/samples/" + the stored name
    std::optional<int> root;  // the root key 0..127, none when nothing tells it
    std::string name;         // the source's name without its last extension, as it was

    // {"file", "root", "name"}, in this order; root null when none.
    std::string to_json() const;
    bool operator==(const ImportedFile&) const = default;
};

// stem + "." + extension inside `folder` when no entry has that name, else the
// first free stem + "-" + n + "." + extension for n = 2, 3, 4...
std::filesystem::path unique(const std::filesystem::path& folder, const std::string& stem,
                             const std::string& extension);

// The stem as stored: letters and numbers (in the Unicode sense) and "-", "_",
// " ", "#" kept, every other character "_" ("snare (1)" gives "snare _1_").
std::string clean_stem(const std::string& stem);

// Imports `source` into the project folder `dir`. Fails with "invalid file
// name" before anything is made when the source's last component is missing,
// "." or ".." or not UTF-8; otherwise <dir>/assets/samples is made first and
// stays (refused when assets or samples is a link: project_folder), and
// failures answer the system's or the decoder's text. A WAV or AIFF source
// must be a regular file of at most 1 GiB that the engine's own reader reads;
// else that reader's text (which begins with the source's path).
library::Result<ImportedFile> import(const std::filesystem::path& dir,
                                     const std::filesystem::path& source);

}  // namespace orvane_studio::samples

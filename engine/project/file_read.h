// Reading whole files that come from outside (project assets, audio files):
// only regular files are opened, never a device or a pipe that could block or
// never end, and nothing larger than a size limit is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The largest file the engine reads: 1 GiB. Far beyond any impulse response,
// wavetable or sample a plug-in ships, and small enough that a hostile project
// cannot make the plug-in allocate without bound.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

// A file-system path from UTF-8 text, and back.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8FromPath(const std::filesystem::path& path);

// "1 GiB", "16 MiB" or "1000 bytes": a size limit as people read it.
std::string byteLimitText(std::uint64_t bytes);
// "4096 MiB", "13 KiB" or "100 bytes": a measured size, rounded up to whole
// MiB from 1 MiB on and to whole KiB from 1 KiB on.
std::string byteSizeText(std::uint64_t bytes);

// Reads the whole regular file at `path`. Throws std::runtime_error with
//   "cannot open " + path                         when it cannot be opened,
//   path + ": not a regular file"                  for a folder, device, pipe...,
//   path + ": the file is larger than " + limit    past `maxBytes`,
//   path + ": cannot read the file"                on a read error.
std::vector<unsigned char> readRegularFile(const std::string& path,
                                           std::uint64_t maxBytes = kMaxFileBytes);

// What tells one version of a file from another: its last-modification time at
// full resolution and its size.
struct FileStamp {
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::uint64_t size = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file; empty when the path names no regular file or
// its status cannot be read. Never throws.
std::optional<FileStamp> regularFileStamp(const std::string& path);

}  // namespace orvane

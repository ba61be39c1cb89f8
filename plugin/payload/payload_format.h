// The project payload appended to a single-file plug-in: entries of
// {u32 name length, name, u64 data length, data}, then the u64 length Z of
// the entries and the magic "ORVANEPK" (integers little-endian). The shells
// read it; the studio's install and Windows export and orvane-make-clap write
// it, all through this library. Nothing here depends on a platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvane::plugin {

inline constexpr char kPayloadMagic[] = "ORVANEPK";
// The length and the magic that end a payload.
inline constexpr std::size_t kPayloadTrailerSize = 16;

// One file of the payload: its path relative to the project folder, with "/"
// between folders, and its bytes.
struct PayloadEntry {
    std::string name;
    std::string data;
};

// The payload bytes (entries in the given order, length, magic).
std::string encodePayload(const std::vector<PayloadEntry>& entries);

// The payload order: names compared component by component ("/" separates),
// each component as bytes, a name whose components lead another's first. So
// "a/b" comes before "a.txt".
bool payloadNameLess(std::string_view a, std::string_view b);
void sortPayloadEntries(std::vector<PayloadEntry>& entries);

// Where the entries of a payload lie in a file.
struct PayloadSpan {
    std::uint64_t start = 0;  // offset of the first entry
    std::uint64_t size = 0;   // Z: the bytes of all entries
};

// The span of the payload that ends a file of `fileSize` bytes whose last 16
// bytes are `trailer`: none unless the magic is there and 0 < Z <= fileSize - 16
// (a trailer that claims more than the file holds is not a payload).
std::optional<PayloadSpan> payloadSpan(const unsigned char* trailer, std::uint64_t fileSize);

// The file's bytes without the payload at their end (all of them when there
// is none): what a new payload replaces.
std::string_view withoutPayload(std::string_view file);

// Limits on reading one entry of a file that may be anyone's.
struct EntryReadLimits {
    std::size_t maxEntries = 4096;     // entry headers walked at most
    std::size_t maxNameLength = 4096;  // a longer name ends the walk
    std::uint64_t maxData = 1u << 20;  // a larger entry is not read
};

// The data of the entry named `name` in the payload at the end of the file at
// `path`, reading only the trailer, the entry headers before it and its data;
// none when the file has no payload, the entries are damaged, the limits are
// reached or no entry has that name.
std::optional<std::string> readPayloadEntry(const std::filesystem::path& path,
                                            std::string_view name, EntryReadLimits limits = {});

// The rule of a project copy: a name that begins with "." or ends with ".tmp"
// is left out, with everything inside it.
bool leftOutOfProjectCopy(std::string_view fileName);

// A file found for a payload: its entry name and where it lies.
struct PayloadFile {
    std::string name;
    std::filesystem::path path;
};

// The regular files below `root` (real folders entered; symbolic links,
// devices, pipes and entries that report an error passed over), without
// those whose file name `skip` leaves
// out, in payload order. On failure `error` is set and `failedAt` names the
// folder that could not be listed.
std::vector<PayloadFile> payloadFiles(const std::filesystem::path& root,
                                      const std::function<bool(std::string_view)>& skip,
                                      std::error_code& error, std::filesystem::path& failedAt);

}  // namespace orvane::plugin

// The project payload appended to a single-file shell: the project's files as
// entries of {u32 name length, name, u64 data length, data}, then the u64
// length of the entries and the magic "ORVANEPK" (integers little-endian).
// The shell unpacks it once per distinct payload into a per-user cache folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::plugin {

inline constexpr std::string_view kPayloadMagic = "ORVANEPK";

// The marker file that a finished extraction folder holds (content "1").
inline constexpr std::string_view kPayloadMarker = ".complete";

// FNV-1a over 64 bits from the start value 0x14650fb0739d0383, fed in pieces.
class PayloadHash {
public:
    void add(const unsigned char* bytes, std::size_t count);
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0x14650fb0739d0383ULL;
};

// Whether an entry name stays inside the extraction folder, read as a Windows
// path ("/" and "\" both separate folders). Refused: a root name (a drive
// letter and a colon, "\\server", "\\?\", "\\.\"), a root folder (a leading
// "/" or "\"), and two dots in a row anywhere. The empty name is safe.
bool payloadNameIsSafe(std::string_view name);

// Unpacks the payload at the end of the file `modulePath` into the folder
// `cacheDir`/<module file stem>-<16 lower-case hex digits of the payload hash>
// and returns that folder (UTF-8, "/" between folders). A folder holding the
// marker from an earlier call is returned at once, without writing.
//
// Returns "" when the file carries no payload (nothing is touched) or when the
// payload is damaged or unsafe, or a file or folder cannot be made (nothing is
// left behind). `failure`, when given, receives the reason: "no payload",
// "damaged payload", "unsafe path in payload", "invalid UTF-8 in payload" or
// the file system's message.
//
// The payload is streamed, never held whole. Each process unpacks into a
// staging folder of its own; when another process finishes the same payload
// first, its folder is used and the staging folder is dropped.
std::string extractPayload(const std::string& modulePath, const std::string& cacheDir,
                           std::string* failure = nullptr);

namespace detail {
// extractPayload, calling `beforeMove` once the staging folder is complete and
// just before it is moved into place (where another process may finish first).
std::string extractPayload(const std::string& modulePath, const std::string& cacheDir,
                           std::string* failure, const std::function<void()>& beforeMove);
}  // namespace detail

}  // namespace orvane::plugin

// The shell's side of the project payload appended to a single-file shell
// (its format: plugin/payload): the shell unpacks it once per payload into a
// cache folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/payload/payload_format.h"
#include "plugin/payload/payload_names.h"

namespace orvane::plugin {

// FNV-1a over 64 bits from the start value 0x14650fb0739d0383.
std::uint64_t payloadHash(std::string_view bytes);
// The same hash, fed in pieces.
class PayloadHash {
public:
    void add(const unsigned char* bytes, std::size_t count);
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0x14650fb0739d0383ULL;
};

// Unpacks the payload at the end of `modulePath` into a folder of `cacheDir`
// named after the module's file stem, "-" and the payload hash in 16 hex
// digits, and returns that folder; "" when the file carries no payload or the
// payload is damaged or unsafe (nothing is left behind then). A folder that
// holds the marker ".complete" from an earlier call is answered at once.
// The payload is streamed, never held whole. Each call unpacks into a staging
// folder of its own; when another process finishes the same payload first,
// its folder is used and the staging folder is dropped.
std::string extractPayload(const std::string& modulePath, const std::string& cacheDir);

namespace detail {
// extractPayload with the reason of a failure in `failure` (when given), and
// `beforeMove` called once the staging folder is complete, just before it is
// moved into place (where another process may finish first).
std::string extractPayload(const std::string& modulePath, const std::string& cacheDir,
                           std::string* failure, const std::function<void()>& beforeMove);
}  // namespace detail

// The project folder of a shell.
// - In a bundle (`inBundle`: the platform recognised the bundle's layout
//   around the module): the bundle's "Resources" folder (the module's
//   parent's parent) when it holds a project.json, else the unpacked
//   payload, else that Resources folder (whose load then reports the
//   missing project).
// - Any other module: its unpacked payload, else its own path. A "Resources"
//   folder near such a file is not the shell's and is never read.
std::string projectDirFor(const std::string& modulePath, const std::string& cacheDir,
                          bool inBundle);

}  // namespace orvane::plugin

// Module packs: the studio keeps its copies in the packs folder, proves each
// against the pack list the service signs, downloads what is missing or
// stale, and loads the proven ones into its engine. No library is ever opened
// before its bytes were proven against a verified list: loading runs its code.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "studio/src/account/client.h"
#include "studio/src/account/signed_payload.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/library/result.h"

namespace orvane_studio::packs {

// One pack the studio loads: its name in the service's list and download
// path, and the first part of its local file name.
struct Pack {
    std::string_view key;
    std::string_view stem;
};

// The product's packs, in loading order.
inline constexpr std::array<Pack, 2> KNOWN{{{"effects", "OrvaneEffects"}, {"dsp", "OrvaneDSP"}}};

// The studio's own packs: the platform the service names them by and their
// file extension. A Mach-O library cannot load on Linux, so Linux has packs
// of its own.
#if defined(__APPLE__)
inline constexpr std::string_view own_platform = "mac";
inline constexpr std::string_view own_extension = ".dylib";
#else
inline constexpr std::string_view own_platform = "linux-x64";
inline constexpr std::string_view own_extension = ".so";
#endif

// What the pack functions use from outside; tests hand in their own table,
// their own signing key and an in-memory keychain.
struct Setup {
    std::vector<Pack> table{KNOWN.begin(), KNOWN.end()};
    std::string public_key{account::service_public_key()};  // standard base64
    account::CallSetup call;
};

// "Orvane/Packs" in the user's data folder; the error is a sentence when
// there is none (never a shared temporary folder). Creates nothing.
folders::Folder dir();

// The time-out of a pack list request, in seconds.
inline constexpr std::uint32_t list_timeout = 15;

// The checksum the service's signed list gives for `key` on `platform` and
// `abi` (lower-case hexadecimal as listed), or "signed_out", "offline",
// "server", "the list of packs is not signed by Orvane", "the list of packs
// is for another version", "the KEY pack is not available for this version
// of Studio yet". Every verified list is kept in the packs folder as
// "PLATFORM-ABI.list" (through a temporary file and a rename), so that later
// proofs can use it while the service cannot be reached.
library::Result<std::string> listed_sha256(const std::string& key, const std::string& platform,
                                           const std::string& abi, const Setup& setup = {});

// How a pack file on disk stands against the list.
enum class Proof {
    proven,    // its checksum is the listed one
    stale,     // the service's list names other bytes, or the file cannot be read
    unproven,  // no list proves it: the service's cannot be had and the kept one does not
};
struct FileProof {
    Proof proof;
    std::string error;  // with `unproven`: the service list's error text
};

// Proves `file` against the service's list, else, when that list cannot be
// had, against the list kept from an earlier verification (its signature,
// platform and ABI checked again).
FileProof prove(const std::string& key, const std::string& platform, const std::string& abi,
                const std::filesystem::path& file, const Setup& setup = {});

// Downloads the pack to `dest` through `dest` with the extension "part",
// proven against the listed checksum before it replaces anything. Creates the
// missing folders. None on success, else the list's error, the download's
// code, "the downloaded pack is damaged: try again" or the system's text.
library::Failure fetch(const std::string& key, const std::string& platform, const std::string& abi,
                       const std::filesystem::path& dest, const Setup& setup = {});

// Brings every pack of the table up to date and loads it, one apply at a
// time. None, or the error text of the last pack that failed.
library::Failure apply(const Setup& setup = {});

// The file of a pack of the studio's own platform in `folder`:
// stem-ABI.extension.
std::filesystem::path pack_file(const std::filesystem::path& folder, const Pack& pack,
                                const std::string& abi);

}  // namespace orvane_studio::packs

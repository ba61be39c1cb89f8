/*
 * Packs named files into one block of bytes and unpacks such a block from the end of a module into
 * a cache folder. Each entry is a 4-byte name length, the name, an 8-byte data length and the
 * data; a trailer with the total length and a magic closes the block. `extractPayload` reads the
 * trailer first, then the entries, and names the folder after their hash, so changed content gets
 * another folder. `projectDirFor` turns to it only when there is no project in the Resources
 * folder near the module.
 */
#include "plugin/payload.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "engine/project/file_read.h"
#include "plugin/path_text.h"
#include "plugin/utf8_text.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

// The 8-byte length of all entries, then the 8-byte magic.
constexpr std::uint64_t kTrailerBytes = 16;

// Lowest byte first, whatever the machine's own order: 258 in 4 bytes is 02 01 00 00.
void putLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t getLe(const char* at, int bytes) {
    std::uint64_t value = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Whole-file read of `size` bytes at `offset`; false on any short read.
bool readAt(std::ifstream& in, std::uint64_t offset, std::uint64_t size, char* out) {
    // An earlier read that hit the end leaves the stream failed, and a seek would then fail too.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in) return false;
    in.read(out, static_cast<std::streamsize>(size));
    return in.gcount() == static_cast<std::streamsize>(size);
}

// Writes every entry below `staging`; throws with the reason on failure.
void writeEntries(const std::string& entries, const fs::path& staging) {
    const std::uint64_t total = entries.size();
    std::uint64_t p = 0;
    while (p < total) {
        if (p + 4 > total) throw std::runtime_error("damaged payload");
        std::uint64_t n = getLe(entries.data() + p, 4);
        if (p + 4 + n > total) throw std::runtime_error("damaged payload");
        std::string_view name(entries.data() + p + 4, n);
        if (p + 4 + n + 8 > total) throw std::runtime_error("damaged payload");
        std::uint64_t d = getLe(entries.data() + p + 4 + n, 8);
        if (!payloadNameIsSafe(name)) throw std::runtime_error("unsafe path in payload");
        std::string relative(name);
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::uint64_t dataStart = p + 4 + n + 8;
        // An entry with an empty name writes no file, but its data length is still checked and its
        // data stepped over.
        if (!relative.empty()) {
            fs::path target = staging / pathFromUtf8(relative);
            fs::create_directories(target.parent_path());
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot create " + pathText(target));
            // Compared by subtraction, as `dataStart + d` could wrap around for a huge length and
            // pass.
            if (d > total - dataStart) throw std::runtime_error("damaged payload");
            out.write(entries.data() + dataStart, static_cast<std::streamsize>(d));
            // Closing flushes the buffer, so a full disk shows up in the check that follows.
            out.close();
            if (!out) throw std::runtime_error("cannot write " + pathText(target));
        } else if (d > total - dataStart) {
            throw std::runtime_error("damaged payload");
        }
        p = dataStart + d;
    }
    // Written last: a folder with the marker has had all its entries written.
    std::ofstream marker(staging / ".complete", std::ios::binary | std::ios::trunc);
    marker << '1';
    marker.close();
    if (!marker) throw std::runtime_error("cannot write the marker");
}

}  // namespace

std::string encodePayload(const std::vector<PayloadEntry>& entries) {
    std::string out;
    for (const auto& entry : entries) {
        putLe(out, entry.name.size(), 4);
        out += entry.name;
        putLe(out, entry.data.size(), 8);
        out += entry.data;
    }
    const std::uint64_t total = out.size();
    putLe(out, total, 8);
    out.append(kPayloadMagic, 8);
    return out;
}

// Accepts only valid UTF-8 names that have no NUL, leading separator, drive prefix such as "C:" or
// ".." anywhere, so "a..b" is refused as well. An empty name passes.
bool payloadNameIsSafe(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return false;
    if (!isValidUtf8(name)) return false;
    if (!name.empty() && isSeparator(name[0]))
        return false;  // a root, or "\\server", "\\?\", "\\.\"
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    return name.find("..") == std::string_view::npos;
}

std::uint64_t payloadHash(std::string_view bytes) {
    std::uint64_t h = 0x14650fb0739d0383ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string extractPayload(const std::string& modulePath, const std::string& cacheDir) {
    const fs::path module = pathFromUtf8(modulePath);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(module, ec);
    // Shorter than a trailer, the subtraction below would wrap around.
    if (ec || size < kTrailerBytes || cacheDir.empty()) return {};
    std::ifstream in(module, std::ios::binary);
    char trailer[kTrailerBytes];
    if (!readAt(in, size - kTrailerBytes, kTrailerBytes, trailer)) return {};
    if (std::memcmp(trailer + 8, kPayloadMagic, 8) != 0) return {};
    const std::uint64_t total = getLe(trailer, 8);
    // A module of 1016 bytes can hold at most 1000 bytes of entries before its trailer.
    if (total == 0 || total > size - kTrailerBytes) return {};
    std::string entries;
    try {
        // The length comes from the file and may be more than memory allows; that ends as "no
        // payload", not as an exception.
        entries.resize(total);
    } catch (const std::exception&) {
        return {};
    }
    if (!readAt(in, size - kTrailerBytes - total, total, entries.data())) return {};

    // 16 hex digits and the terminator.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(payloadHash(entries)));
    fs::path name = module.stem();
    name += "-";
    name += digits;
    const fs::path folder = pathFromUtf8(cacheDir) / name;
    // The marker, not the folder itself, decides whether an earlier unpacking can be used again.
    if (fs::exists(folder / ".complete", ec) && !ec) return pathText(folder);

    fs::path staging = folder;
    staging += ".partial";
    // Clears what an interrupted run left, so that no old file ends up in the new folder.
    fs::remove_all(staging, ec);
    try {
        fs::create_directories(staging);
        writeEntries(entries, staging);
        // A folder without its marker may still be there, and a rename onto a folder with files in
        // it fails. The staging folder is its neighbour, so the rename copies no data.
        fs::remove_all(folder, ec);
        fs::rename(staging, folder);
    } catch (const std::exception&) {
        fs::remove_all(staging, ec);
        return {};
    }
    return pathText(folder);
}

std::string projectDirFor(const std::string& modulePath, const std::string& cacheDir) {
    // Two levels up from the file: "a/b/c.so" gives "a/Resources".
    const fs::path candidate = pathFromUtf8(modulePath).parent_path().parent_path() / "Resources";
    std::error_code ec;
    if (fs::exists(candidate / "project.json", ec) && !ec) return pathText(candidate);
    std::string unpacked = extractPayload(modulePath, cacheDir);
    // Without a payload the Resources path is returned although no project was found there, so the
    // result does not show whether one exists.
    return unpacked.empty() ? pathText(candidate) : unpacked;
}

}  // namespace orvane::plugin

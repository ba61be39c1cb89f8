// Unpacking the payload at the end of a shell file: streamed in pieces, into a
// staging folder of this call's own that is moved into place when complete.
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/project/file_read.h"
#include "plugin/product/path_text.h"
#include "plugin/product/payload.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace orvane::plugin {

namespace fs = std::filesystem;

namespace {

// The marker file that a finished extraction folder holds (content "1").
constexpr std::string_view kPayloadMarker = ".complete";

constexpr std::size_t kChunk = 64 * 1024;

std::uint64_t littleEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// A payload name as a path below the staging folder; both separators split.
fs::path fromUtf8(std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return pathFromUtf8(name);
}

unsigned long processId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

bool hasMarker(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / kPayloadMarker, ec) && !ec;
}

// The failure of one extraction step; the text is the reason.
struct Failed {
    std::string reason;
};

// Reads exactly `count` bytes.
bool readExactly(std::ifstream& in, unsigned char* bytes, std::size_t count) {
    in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

void createFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw Failed{"cannot make " + pathText(folder) + ": " + ec.message()};
}

// Writes the entries part (`size` bytes from the stream's position) below
// `staging`, one file per entry, copying data in chunks.
void unpackEntries(std::ifstream& in, std::uint64_t size, const fs::path& staging) {
    const Failed damaged{"damaged payload"};
    std::vector<char> buffer(kChunk);
    std::uint64_t p = 0;
    while (p < size) {
        unsigned char field[8];
        if (p + 4 > size) throw damaged;
        if (!readExactly(in, field, 4)) throw damaged;
        const std::uint64_t nameLength = littleEndian(field, 4);
        if (p + 4 + nameLength > size) throw damaged;
        std::string name(static_cast<std::size_t>(nameLength), '\0');
        if (!readExactly(in, reinterpret_cast<unsigned char*>(name.data()), name.size()))
            throw damaged;
        if (p + 4 + nameLength + 8 > size) throw damaged;
        if (!readExactly(in, field, 8)) throw damaged;
        const std::uint64_t dataLength = littleEndian(field, 8);

        if (!payloadNameIsSafe(name)) throw Failed{"unsafe path in payload"};
        const std::uint64_t end = p + 4 + nameLength + 8;
        if (name.empty()) {
            // Nothing to write; its data is skipped.
            if (dataLength > size - end) throw damaged;
            in.seekg(static_cast<std::streamoff>(dataLength), std::ios::cur);
            if (!in) throw damaged;
            p = end + dataLength;
            continue;
        }

        const fs::path target = staging / fromUtf8(name);
        createFolders(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw Failed{"cannot write " + pathText(target)};
        // Tested after the file was made: a damaged last entry leaves an
        // empty file, which the failure removes with the staging folder.
        if (dataLength > size - end) throw damaged;
        for (std::uint64_t left = dataLength; left > 0;) {
            const std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
            in.read(buffer.data(), static_cast<std::streamsize>(piece));
            if (static_cast<std::size_t>(in.gcount()) != piece) throw damaged;
            out.write(buffer.data(), static_cast<std::streamsize>(piece));
            left -= piece;
        }
        out.close();
        if (!out) throw Failed{"cannot write " + pathText(target)};
        p = end + dataLength;
    }
}

// Moves the finished staging folder into place. A folder of that name that
// holds the marker is another process's finished extraction of the same
// payload: it is kept and used. One without the marker is the rest of an
// interrupted extraction and is replaced.
void moveIntoPlace(const fs::path& staging, const fs::path& folder) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::error_code ec;
        fs::rename(staging, folder, ec);
        if (!ec) return;
        if (hasMarker(folder)) {
            fs::remove_all(staging, ec);
            return;
        }
        if (attempt == 1) throw Failed{"cannot rename " + pathText(staging) + ": " + ec.message()};
        fs::remove_all(folder, ec);
    }
}

}  // namespace

void PayloadHash::add(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ULL;
    }
}

std::string extractPayload(const std::string& modulePath, const std::string& cacheDir) {
    return detail::extractPayload(modulePath, cacheDir, nullptr, {});
}

std::string detail::extractPayload(const std::string& modulePath, const std::string& cacheDir,
                                   std::string* failure, const std::function<void()>& beforeMove) {
    auto fail = [failure](std::string reason) {
        if (failure) *failure = std::move(reason);
        return std::string();
    };
    if (cacheDir.empty()) return fail("no cache folder");
    const fs::path module = pathFromUtf8(modulePath);
    std::error_code ec;
    const std::uintmax_t fileSize = fs::file_size(module, ec);
    if (ec || fileSize < 16) return fail("no payload");

    // Opened for reading without keeping others from reading or writing it.
    std::ifstream in(module, std::ios::binary);
    std::array<unsigned char, 16> trailer{};
    in.seekg(static_cast<std::streamoff>(fileSize - 16));
    if (!in || !readExactly(in, trailer.data(), trailer.size())) return fail("no payload");
    const std::optional<PayloadSpan> span = payloadSpan(trailer.data(), fileSize);
    if (!span) return fail("no payload");
    const std::uint64_t size = span->size;
    const std::uint64_t start = span->start;

    PayloadHash hash;
    {
        std::vector<unsigned char> buffer(kChunk);
        in.seekg(static_cast<std::streamoff>(start));
        for (std::uint64_t left = size; left > 0;) {
            const std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
            if (!in || !readExactly(in, buffer.data(), piece)) return fail("no payload");
            hash.add(buffer.data(), piece);
            left -= piece;
        }
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash.value()));
    fs::path name = module.stem();
    name += "-";
    name += digits;
    const fs::path folder = pathFromUtf8(cacheDir) / name;
    if (hasMarker(folder)) return pathText(folder);

    // A staging folder of this call's own: another process (or thread) that
    // unpacks the same payload at the same time works beside it.
    static std::atomic<unsigned> calls{0};
    fs::path staging = folder;
    staging += ".partial-" + std::to_string(processId()) + "-" + std::to_string(++calls);
    fs::remove_all(staging, ec);  // left by an earlier process of the same id
    try {
        in.clear();
        in.seekg(static_cast<std::streamoff>(start));
        createFolders(staging);
        unpackEntries(in, size, staging);
        std::ofstream marker(staging / kPayloadMarker, std::ios::binary | std::ios::trunc);
        marker << '1';
        marker.close();
        if (!marker) throw Failed{"cannot write " + pathText(staging / kPayloadMarker)};
        if (beforeMove) beforeMove();
        moveIntoPlace(staging, folder);
    } catch (const Failed& failed) {
        fs::remove_all(staging, ec);
        return fail(failed.reason);
    } catch (const std::exception& e) {  // allocation, path conversion
        fs::remove_all(staging, ec);
        return fail(e.what());
    }
    return pathText(folder);
}

}  // namespace orvane::plugin

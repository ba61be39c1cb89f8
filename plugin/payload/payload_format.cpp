/*
 * Turns a list of named byte strings into one block that sits at the end of a file, and finds and
 * reads it back. Since the length and magic come last, a reader starts from the file's end:
 * payloadSpan checks the trailer and gives the range, and readPayloadEntry then steps from header
 * to header inside it. On the writing side payloadFiles gathers the files below a folder, and
 * encodePayload keeps the order it is given. Both sorting functions go through payloadNameLess, so
 * the order does not depend on how the system lists a folder.
 */
#include "plugin/payload/payload_format.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/project/file_read.h"
#include "engine/project/utf8_text.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

// Lowest byte first: 534 is 0x216, so with 8 bytes it becomes 16 02 and six zero bytes.
void putLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t getLe(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    // The last byte is the highest, so it goes in first and is shifted up by those after it. A
    // count above 8 would push bytes out of the value.
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// The next component of `name` from `at`, and `at` moved past its separator.
std::string_view nextComponent(std::string_view name, std::size_t& at) {
    const std::size_t slash = name.find('/', at);
    const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
    std::string_view component = name.substr(at, end - at);
    // After the last component `at` becomes size + 1, not size, so a name ending in "/" still
    // yields its final empty component before the caller's `at <= size` test stops.
    at = slash == std::string_view::npos ? name.size() + 1 : slash + 1;
    return component;
}

bool readAt(std::ifstream& in, std::uint64_t offset, unsigned char* bytes, std::size_t count) {
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    // Needs the full count, so a short read fails. A failed read leaves the stream failed, and
    // callers give up at the first false.
    return in && static_cast<std::size_t>(in.gcount()) == count;
}

void walk(const fs::path& folder, const fs::path& root,
          const std::function<bool(std::string_view)>& skip, std::vector<PayloadFile>& files,
          std::error_code& error, fs::path& failedAt) {
    fs::directory_iterator it(folder, error);
    if (error) {
        failedAt = folder;
        return;
    }
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            failedAt = folder;
            return;
        }
        const fs::path& path = it->path();
        // Tested before the kind of entry is known, so a folder that is left out is not entered
        // and nothing below it is seen.
        if (skip && skip(lossyUtf8(utf8FromPath(path.filename())))) continue;
        // Real folders and regular files only: a link (to a key file, a folder
        // elsewhere or a device) never brings outside bytes into a payload.
        std::error_code kind;
        const fs::file_status status = it->symlink_status(kind);
        if (kind) continue;
        if (fs::is_directory(status)) {
            // `root` is passed on unchanged because names are relative to it. A folder gets no
            // entry of its own, so an empty one leaves no trace.
            walk(path, root, skip, files, error, failedAt);
            if (error) return;
        } else if (fs::is_regular_file(status)) {
            std::string name = lossyUtf8(utf8FromPath(path.lexically_relative(root)));
            if constexpr (fs::path::preferred_separator == '\\')
                std::replace(name.begin(), name.end(), '\\', '/');
            files.push_back({std::move(name), path});
        }
    }
}

}  // namespace

std::string encodePayload(const std::vector<PayloadEntry>& entries) {
    std::size_t total = kPayloadTrailerSize;
    // 12 is the 4-byte name length plus the 8-byte data length. One entry "project.json" with 510
    // bytes gives 16 + 12 + 12 + 510 = 550.
    for (const auto& entry : entries) total += 12 + entry.name.size() + entry.data.size();
    std::string out;
    out.reserve(total);
    for (const auto& entry : entries) {
        putLe(out, entry.name.size(), 4);
        out += entry.name;
        putLe(out, entry.data.size(), 8);
        out += entry.data;
    }
    // The size is taken before the call appends anything, so it counts the entries but not the
    // trailer. With no entries it is 0, which payloadSpan does not accept as a payload.
    putLe(out, out.size(), 8);
    out.append(kPayloadMagic, 8);
    return out;
}

bool payloadNameLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i <= a.size() && j <= b.size()) {
        const std::string_view ca = nextComponent(a, i);
        const std::string_view cb = nextComponent(b, j);
        // The first differing component decides. "a" against "a.txt" puts "a/b" first, while
        // comparing whole names would put "." before "/".
        if (ca != cb) return ca < cb;
    }
    // All shared components were equal, so `a` is less only if it ran out while `b` has more: "a"
    // before "a/b". Equal names give false, as std::sort requires.
    return i <= a.size() ? false : j <= b.size();
}

void sortPayloadEntries(std::vector<PayloadEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const PayloadEntry& a, const PayloadEntry& b) {
        return payloadNameLess(a.name, b.name);
    });
}

std::optional<PayloadSpan> payloadSpan(const unsigned char* trailer, std::uint64_t fileSize) {
    if (fileSize < kPayloadTrailerSize) return std::nullopt;
    if (std::memcmp(trailer + 8, kPayloadMagic, 8) != 0) return std::nullopt;
    const std::uint64_t size = getLe(trailer, 8);
    // The size check above keeps this subtraction from wrapping. In a 557-byte file with Z = 534,
    // the entries start at 557 - 16 - 534 = 7.
    if (size == 0 || size > fileSize - kPayloadTrailerSize) return std::nullopt;
    return PayloadSpan{fileSize - kPayloadTrailerSize - size, size};
}

std::string_view withoutPayload(std::string_view file) {
    if (file.size() < kPayloadTrailerSize) return file;
    const auto* trailer =
        reinterpret_cast<const unsigned char*>(file.data() + file.size() - kPayloadTrailerSize);
    const auto span = payloadSpan(trailer, file.size());
    return span ? file.substr(0, static_cast<std::size_t>(span->start)) : file;
}

std::optional<std::string> readPayloadEntry(const fs::path& path, std::string_view name,
                                            EntryReadLimits limits) {
    std::error_code error;
    const std::uintmax_t fileSize = fs::file_size(path, error);
    if (error || fileSize < kPayloadTrailerSize) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    unsigned char trailer[kPayloadTrailerSize];
    if (!in || !readAt(in, fileSize - kPayloadTrailerSize, trailer, sizeof trailer))
        return std::nullopt;
    const auto span = payloadSpan(trailer, fileSize);
    if (!span) return std::nullopt;
    const std::uint64_t end = span->start + span->size;
    std::uint64_t at = span->start;
    std::string entryName;
    for (std::size_t walked = 0; at < end && walked < limits.maxEntries; ++walked) {
        unsigned char field[8];
        // Lengths are compared with what is left, `end - at`, instead of adding them to `at`, so a
        // huge length in a damaged header cannot wrap past the check.
        if (end - at < 4 || !readAt(in, at, field, 4)) return std::nullopt;
        const std::uint64_t nameLength = getLe(field, 4);
        if (nameLength > limits.maxNameLength || end - at - 4 < nameLength + 8) return std::nullopt;
        entryName.resize(static_cast<std::size_t>(nameLength));
        if (!readAt(in, at + 4, reinterpret_cast<unsigned char*>(entryName.data()),
                    entryName.size()) ||
            !readAt(in, at + 4 + nameLength, field, 8))
            return std::nullopt;
        const std::uint64_t dataStart = at + 4 + nameLength + 8;
        const std::uint64_t dataLength = getLe(field, 8);
        // Checked for each entry passed, matching or not, since the next header's position depends
        // on it. `maxData` applies only to the entry asked for, and before its memory is
        // allocated.
        if (dataLength > end - dataStart) return std::nullopt;
        // The first match ends the walk, so of two entries with one name the earlier is returned.
        if (entryName == name) {
            if (dataLength > limits.maxData) return std::nullopt;
            std::string data(static_cast<std::size_t>(dataLength), '\0');
            if (!readAt(in, dataStart, reinterpret_cast<unsigned char*>(data.data()), data.size()))
                return std::nullopt;
            return data;
        }
        at = dataStart + dataLength;
    }
    return std::nullopt;
}

bool leftOutOfProjectCopy(std::string_view fileName) {
    constexpr std::string_view tmp = ".tmp";
    return (!fileName.empty() && fileName.front() == '.') ||
           (fileName.size() >= tmp.size() && fileName.substr(fileName.size() - tmp.size()) == tmp);
}

std::vector<PayloadFile> payloadFiles(const fs::path& root,
                                      const std::function<bool(std::string_view)>& skip,
                                      std::error_code& error, fs::path& failedAt) {
    std::vector<PayloadFile> files;
    error.clear();
    walk(root, root, skip, files, error, failedAt);
    // Files found before the failure are dropped, so a caller does not get a partial list.
    if (error) return {};
    std::sort(files.begin(), files.end(), [](const PayloadFile& a, const PayloadFile& b) {
        return payloadNameLess(a.name, b.name);
    });
    return files;
}

}  // namespace orvane::plugin

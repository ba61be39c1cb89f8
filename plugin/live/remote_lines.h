// The text side of the studio connection, shared by every platform: the
// "set" lines the studio writes, read without any dependence on the C locale,
// and the buffer that collects received bytes into whole lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::plugin {

// One parameter move sent by the studio.
struct RemoteMove {
    std::string id;
    double value = 0;
    bool operator==(const RemoteMove&) const = default;
};

// Reads "set <id> <number>[anything]": the id runs from byte 4 to the first
// blank at or after it (it may be empty); the number follows that blank after
// optional white space, in the C locale's form whatever the process's locale
// is, decimal only (a hexadecimal number is not read as its leading zero).
// False for any other line.
bool parseSetLine(std::string_view line, RemoteMove& move);

// Bytes from the studio on their way to whole lines. A line longer than
// kMaxPending bytes is never kept: `append` then reports an overflow and the
// caller drops the connection.
class RemoteLineBuffer {
public:
    static constexpr std::size_t kMaxPending = 1u << 20;  // 1 MiB

    // Appends the bytes and hands every completed "set" line to `out`, in
    // order. False as soon as a line grows beyond kMaxPending bytes: the
    // pending text is emptied (lines completed before it were handed out).
    bool append(const char* bytes, std::size_t count, std::vector<RemoteMove>& out);
    // Drops the unfinished line.
    void clear();
    std::size_t pending() const { return pending_.size(); }

private:
    std::string pending_;
};

}  // namespace orvane::plugin

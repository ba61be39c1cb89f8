// An audio file opened as a media container. The demuxer reads the file
// through an I/O context of our own over one open file descriptor: it sees
// only that file's bytes and can open nothing else (no protocol, no other
// file, no network), and only audio container formats are accepted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/project/file_read.h"

struct AVFormatContext;
struct AVIOContext;

namespace orvane_studio::decode::detail {

// The most bytes read from one file, seeks included: the engine's own limit
// for the files it reads (1 GiB). A file that declares more audio than this
// holds ends here.
inline constexpr std::uint64_t kMaxReadBytes = orvane::kMaxFileBytes;

class Container {
public:
    // Opens `path` and reads the container's header and stream layout.
    // Returns null with `error` set: the system's text when the file cannot be
    // opened, "this file is not an audio format Orvane can read" when the
    // container is not recognised or not an audio format.
    static std::unique_ptr<Container> open(const std::string& path, std::string& error);

    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    AVFormatContext* format() const { return format_; }

    // The open file and the bytes read from it so far.
    struct Input {
        int fd = -1;
        std::uint64_t read = 0;
    };

private:
    Container() = default;

    Input input_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// The studio's sentence for an error code of the media library: the
// system's text for a lack of memory, "the file uses a feature Orvane cannot
// read" for what the library does not implement, and "the file is damaged"
// for everything else (the library's own texts mean nothing to a musician).
std::string media_error_text(int code);

}  // namespace orvane_studio::decode::detail

// An audio file opened as a media container. The demuxer reads the file
// through an I/O context of our own over one open file descriptor: it sees
// only that file's bytes and can open nothing else (no protocol, no other
// file, no network), and only audio container formats are accepted.
#pragma once

#include <memory>
#include <string>

struct AVFormatContext;
struct AVIOContext;

namespace orvane_studio::decode::detail {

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

private:
    Container() = default;

    int fd_ = -1;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// The media library's text for one of its error codes.
std::string media_error_text(int code);

}  // namespace orvane_studio::decode::detail

#include "studio/src/decode/container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/project/utf8_text.h"
#include "studio/src/decode/decode.h"
#include "studio/src/decode/media_library.h"
#include "studio/src/decode/whitelists.h"
#include "studio/src/folders/system_error.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace orvane_studio::decode::detail {

namespace {

constexpr int kReadBufferBytes = 64 * 1024;
constexpr const char* kNotAudio = "this file is not an audio format Orvane can read";

// Reads the file until kMaxReadBytes have been read in all, seeks
// included; then the data ends.
int read_file(void* opaque, std::uint8_t* buffer, int size) {
    auto& input = *static_cast<Container::Input*>(opaque);
    const std::uint64_t left = kMaxReadBytes - std::min(input.read, kMaxReadBytes);
    if (left == 0) return AVERROR_EOF;
    const std::size_t wanted = std::min<std::uint64_t>(static_cast<std::size_t>(size), left);
    for (;;) {
        const ssize_t n = ::read(input.fd, buffer, wanted);
        if (n > 0) {
            input.read += static_cast<std::uint64_t>(n);
            return static_cast<int>(n);
        }
        if (n == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

std::int64_t seek_file(void* opaque, std::int64_t offset, int whence) {
    const int fd = static_cast<Container::Input*>(opaque)->fd;
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        if (::fstat(fd, &status) != 0) return AVERROR(errno);
        return static_cast<std::int64_t>(status.st_size);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

// Demuxers that would open a further resource (a referenced file, a playlist
// entry, a network stream) are refused it: the container is the one file.
int refuse_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// The name the probe sees: only the file's extension matters to it, and only
// an extension that is valid UTF-8 is given.
std::string probe_hint(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    const std::string extension = name.substr(dot + 1);
    if (!orvane::isValidUtf8(extension) || extension.find('\0') != std::string::npos) return {};
    return "input." + extension;
}

}  // namespace

std::string media_error_text(int code) {
    if (code == AVERROR(ENOMEM)) return system_error_text(ENOMEM);
    if (code == AVERROR_PATCHWELCOME || code == AVERROR(ENOSYS) ||
        code == AVERROR_DECODER_NOT_FOUND || code == AVERROR_DEMUXER_NOT_FOUND ||
        code == AVERROR_EXPERIMENTAL)
        return kUnsupportedFeature;
    return kDamaged;
}

std::unique_ptr<Container> Container::open(const std::string& path, std::string& error) {
    if (media_library(error) == nullptr) return nullptr;
    std::unique_ptr<Container> container(new Container());

    // Non-blocking open so that a FIFO cannot hang the caller; regular files
    // read the same either way.
    container->input_.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (container->input_.fd < 0) {
        error = system_error_text(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(container->input_.fd, &status) != 0) {
        error = system_error_text(errno);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        error = system_error_text(EISDIR);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {  // a device, pipe or socket is no audio file
        error = kNotAudio;
        return nullptr;
    }

    auto* buffer = static_cast<std::uint8_t*>(media().av_malloc(kReadBufferBytes));
    if (buffer == nullptr) {
        error = media_error_text(AVERROR(ENOMEM));
        return nullptr;
    }
    container->io_ = media().avio_alloc_context(buffer, kReadBufferBytes, 0, &container->input_,
                                                read_file, nullptr, seek_file);
    if (container->io_ == nullptr) {
        media().av_free(buffer);
        error = media_error_text(AVERROR(ENOMEM));
        return nullptr;
    }

    // The content decides the format. A file whose content shows a format the
    // studio reads, and whose header then cannot be read, is damaged (an M4A
    // cut before its index), not of an unknown format; a match on the name
    // alone proves nothing.
    const std::string hint = probe_hint(path);
    const AVInputFormat* probed = nullptr;
    const int score =
        media().av_probe_input_buffer2(container->io_, &probed, hint.c_str(), nullptr, 0, 0);
    if (score < 0 || probed == nullptr ||
        media().av_match_list(probed->name, kContainerFormats, ',') <= 0) {
        error = kNotAudio;
        return nullptr;
    }

    AVFormatContext* format = media().avformat_alloc_context();
    if (format == nullptr) {
        error = media_error_text(AVERROR(ENOMEM));
        return nullptr;
    }
    format->pb = container->io_;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuse_open;

    AVDictionary* options = nullptr;
    media().av_dict_set(&options, "format_whitelist", kContainerFormats, 0);
    media().av_dict_set(&options, "codec_whitelist", kDecoders, 0);
    // No protocol at all: the only input is the I/O context above.
    media().av_dict_set(&options, "protocol_whitelist", "", 0);
    // WAV data comes in packets of 64 KiB instead of 4 KiB: a sixteenth of the
    // per-packet work, still no packet beyond kLongestPacket frames.
    media().av_dict_set(&options, "max_size", "65536", 0);
    const int opened = media().avformat_open_input(&format, hint.c_str(), probed, &options);
    media().av_dict_free(&options);
    if (opened < 0) {  // the library has freed `format`
        if (opened == AVERROR(ENOMEM))
            error = media_error_text(opened);
        else
            error = score > AVPROBE_SCORE_EXTENSION ? kDamaged : kNotAudio;
        return nullptr;
    }
    container->format_ = format;

    // Fills in what the headers leave open (the rate of raw AAC, for one) by
    // reading the first packets, which stay queued for the decoding that
    // follows. A failure leaves the header's values, which decoding then uses.
    media().avformat_find_stream_info(format, nullptr);
    return container;
}

Container::~Container() {
    if (format_ != nullptr) media().avformat_close_input(&format_);
    if (io_ != nullptr) {
        media().av_freep(&io_->buffer);
        media().avio_context_free(&io_);
    }
    if (input_.fd >= 0) ::close(input_.fd);
}

}  // namespace orvane_studio::decode::detail

#include "studio/src/decode/media_library.h"

#include <dlfcn.h>

#include <memory>

namespace orvane_studio::decode::detail {
namespace {

constexpr const char* kCannotStart = "the audio decoder cannot start: ";

std::string file_name(const char* stem, int major) {
    return std::string(stem) + ".so." + std::to_string(major);
}

// Finds `name` in `libraries` (the later first) into `slot`; false with
// `error` set when none has it.
template <typename F>
bool find(F& slot, const char* name, const std::array<void*, 3>& libraries, std::string& error) {
    for (auto it = libraries.rbegin(); it != libraries.rend(); ++it)
        if (void* found = dlsym(*it, name)) {
            slot = reinterpret_cast<F>(found);
            return true;
        }
    error = std::string(kCannotStart) + "the function " + name + " is missing";
    return false;
}

}  // namespace

MediaLibraryFiles media_library_files() {
    return {file_name("libavutil", LIBAVUTIL_VERSION_MAJOR),
            file_name("libavcodec", LIBAVCODEC_VERSION_MAJOR),
            file_name("libavformat", LIBAVFORMAT_VERSION_MAJOR)};
}

std::unique_ptr<const MediaLibrary> open_media_library(const MediaLibraryFiles& files,
                                                       std::string& error) {
    std::array<void*, 3> libraries{};
    for (std::size_t i = 0; i < files.size(); ++i) {
        // RTLD_GLOBAL: the codec and format libraries find the utility
        // library's symbols as when they are linked.
        libraries[i] = dlopen(files[i].c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (libraries[i] == nullptr) {
            const char* reason = dlerror();
            error = std::string(kCannotStart) + (reason ? reason : files[i] + " is missing");
            return nullptr;
        }
    }
    auto library = std::make_unique<MediaLibrary>();
    MediaLibrary& l = *library;
#define ORVANE_FIND(name) \
    if (!find(l.name, #name, libraries, error)) return nullptr;
    ORVANE_FIND(av_dict_free)
    ORVANE_FIND(av_dict_set)
    ORVANE_FIND(av_free)
    ORVANE_FIND(av_freep)
    ORVANE_FIND(av_get_packed_sample_fmt)
    ORVANE_FIND(av_log_set_level)
    ORVANE_FIND(av_malloc)
    ORVANE_FIND(av_match_list)
    ORVANE_FIND(av_sample_fmt_is_planar)
    ORVANE_FIND(av_frame_alloc)
    ORVANE_FIND(av_frame_free)
    ORVANE_FIND(av_frame_unref)
    ORVANE_FIND(av_packet_alloc)
    ORVANE_FIND(av_packet_free)
    ORVANE_FIND(av_packet_unref)
    ORVANE_FIND(avcodec_alloc_context3)
    ORVANE_FIND(avcodec_find_decoder)
    ORVANE_FIND(avcodec_free_context)
    ORVANE_FIND(avcodec_get_name)
    ORVANE_FIND(avcodec_open2)
    ORVANE_FIND(avcodec_parameters_to_context)
    ORVANE_FIND(avcodec_receive_frame)
    ORVANE_FIND(avcodec_send_packet)
    ORVANE_FIND(av_find_best_stream)
    ORVANE_FIND(av_probe_input_buffer2)
    ORVANE_FIND(av_read_frame)
    ORVANE_FIND(avformat_alloc_context)
    ORVANE_FIND(avformat_close_input)
    ORVANE_FIND(avformat_find_stream_info)
    ORVANE_FIND(avformat_open_input)
    ORVANE_FIND(avio_alloc_context)
    ORVANE_FIND(avio_context_free)
#undef ORVANE_FIND
    // The media libraries write warnings about damaged input to the standard
    // error stream by default; the studio reports failures through its own texts.
    l.av_log_set_level(AV_LOG_QUIET);
    return library;
}

namespace {

// The library of media_library_files() with the error of its opening, made by
// the first call.
struct Opened {
    std::unique_ptr<const MediaLibrary> library;
    std::string failure;
};

const Opened& opened() {
    static const Opened once = [] {
        Opened made;
        made.library = open_media_library(media_library_files(), made.failure);
        return made;
    }();
    return once;
}

}  // namespace

const MediaLibrary* media_library(std::string& error) {
    const Opened& o = opened();
    if (!o.library) error = o.failure;
    return o.library.get();
}

const MediaLibrary& media() { return *opened().library; }

}  // namespace orvane_studio::decode::detail

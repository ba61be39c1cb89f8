// The media library's functions that the decoder calls, opened with dlopen on
// the first decode rather than linked: its libraries (and the many they load)
// cost every start of the studio time, while most sessions decode nothing.
#pragma once

#include <array>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace orvane_studio::decode::detail {

struct MediaLibrary {
    decltype(&::av_dict_free) av_dict_free;
    decltype(&::av_dict_set) av_dict_set;
    decltype(&::av_free) av_free;
    decltype(&::av_freep) av_freep;
    decltype(&::av_get_packed_sample_fmt) av_get_packed_sample_fmt;
    decltype(&::av_log_set_level) av_log_set_level;
    decltype(&::av_malloc) av_malloc;
    decltype(&::av_match_list) av_match_list;
    decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar;
    decltype(&::av_frame_alloc) av_frame_alloc;
    decltype(&::av_frame_free) av_frame_free;
    decltype(&::av_frame_unref) av_frame_unref;
    decltype(&::av_packet_alloc) av_packet_alloc;
    decltype(&::av_packet_free) av_packet_free;
    decltype(&::av_packet_unref) av_packet_unref;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
    decltype(&::avcodec_find_decoder) avcodec_find_decoder;
    decltype(&::avcodec_free_context) avcodec_free_context;
    decltype(&::avcodec_get_name) avcodec_get_name;
    decltype(&::avcodec_open2) avcodec_open2;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame;
    decltype(&::avcodec_send_packet) avcodec_send_packet;
    decltype(&::av_find_best_stream) av_find_best_stream;
    decltype(&::av_probe_input_buffer2) av_probe_input_buffer2;
    decltype(&::av_read_frame) av_read_frame;
    decltype(&::avformat_alloc_context) avformat_alloc_context;
    decltype(&::avformat_close_input) avformat_close_input;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info;
    decltype(&::avformat_open_input) avformat_open_input;
    decltype(&::avio_alloc_context) avio_alloc_context;
    decltype(&::avio_context_free) avio_context_free;
};

// The file names of the utility, codec and format libraries, in the order
// they are opened: the versions the decoder was built against.
using MediaLibraryFiles = std::array<std::string, 3>;
MediaLibraryFiles media_library_files();

// Opens the libraries named by `files` and finds every function in them;
// null with `error` set ("the audio decoder cannot start: " and the
// system's reason) when a library or a function is missing. What it opened
// stays open for the rest of the process.
std::unique_ptr<const MediaLibrary> open_media_library(const MediaLibraryFiles& files,
                                                       std::string& error);

// The media library of media_library_files(), opened once by the first call;
// every later call answers the same, the error too.
const MediaLibrary* media_library(std::string& error);

// The media library that media_library() opened: for the code that works on
// what an opened Container gave, which exists only once it is open.
const MediaLibrary& media();

}  // namespace orvane_studio::decode::detail

// What the decoder may use of the media libraries: audio containers and audio
// decoders only. Playlists, concatenation scripts, session descriptions,
// images and video never get as far as reading their references.
#pragma once

#include <string_view>

namespace orvane_studio::decode::detail {

// Container formats by demuxer name, comma-separated, as the library's
// "format_whitelist" option takes them. "mov" also reads MP4 and M4A,
// "matroska" also WebM.
inline constexpr const char* kContainerFormats = "wav,aiff,caf,flac,mp3,aac,mov,ogg,matroska";

// Decoders by name, comma-separated, as the "codec_whitelist" option takes them.
inline constexpr const char* kDecoders =
    "pcm_u8,pcm_s8,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,"
    "pcm_f32le,pcm_f32be,pcm_f64le,pcm_f64be,pcm_alaw,pcm_mulaw,"
    "adpcm_ms,adpcm_ima_wav,adpcm_ima_qt,"
    "flac,alac,mp3float,mp3,aac,aac_fixed,vorbis,libvorbis";

// True when `name` is one of the comma-separated names of `list`.
bool listed(std::string_view name, std::string_view list);

}  // namespace orvane_studio::decode::detail

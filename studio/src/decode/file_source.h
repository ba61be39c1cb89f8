// An audio file as the preview input: what loading a file for preview needs
// besides the audio output itself.
#pragma once

#include <string>

#include "studio/src/decode/decode.h"

namespace orvane_studio::decode {

// The decoded file with the preview source's id ("file:" + the path as given)
// and the name shown for it.
struct FileSource {
    std::string id;
    std::string name;
    Decoded audio;
};

struct FileSourceResult {
    FileSource source;
    std::string error;  // empty on success; decode_file's text otherwise

    bool ok() const { return error.empty(); }
};

// The last component of `path` ("c.wav" for "/a/b/c.wav", "b" for "a/b/"),
// with ill-formed UTF-8 replaced by U+FFFD; the whole path when it has no
// last name ("/", "..", "a/..").
std::string display_name(const std::string& path);

// Decodes `path` at the output rate `rate` into a preview source.
FileSourceResult load_file_source(const std::string& path, float rate);

}  // namespace orvane_studio::decode

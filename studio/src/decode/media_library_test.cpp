/*
 * Opens the media library under wrong file names to check the error, then under the names built
 * from the compile-time versions. The second test needs those libraries installed where it runs,
 * since they are found by dlopen and not linked.
 */
#include "studio/src/decode/media_library.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane_studio::decode::detail {
namespace {

constexpr const char* kCannotStart = "the audio decoder cannot start: ";

TEST(MediaLibrary, AMissingLibraryOrFunctionIsAClearErrorAndNoLibrary) {
    const MediaLibraryFiles built = media_library_files();
    struct Case {
        MediaLibraryFiles files;
        std::string names;  // what the error names
    };
    // The first three rows spoil one name and keep the others, so that opening fails at a
    // different position in the order. In the last row the opening succeeds and the first function
    // looked up, av_dict_free, is the one reported.
    const Case cases[] = {
        {{"libavutil-gone.so.0", built[1], built[2]}, "libavutil-gone.so.0"},
        {{built[0], "libavcodec-gone.so.0", built[2]}, "libavcodec-gone.so.0"},
        {{built[0], built[1], "libavformat-gone.so.0"}, "libavformat-gone.so.0"},
        // A library that opens but holds none of the decoder's functions.
        {{"libm.so.6", "libm.so.6", "libm.so.6"}, "the function av_dict_free is missing"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(open_media_library(c.files, error), nullptr) << c.names;
        // Searching backwards from position 0 can match at the start alone, so this checks a
        // prefix.
        EXPECT_EQ(error.rfind(kCannotStart, 0), 0u) << error;
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
    }
}

TEST(MediaLibrary, TheBuiltAgainstVersionsAreNamed) {
    const MediaLibraryFiles files = media_library_files();
    EXPECT_EQ(files[0], "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR));
    EXPECT_EQ(files[2], "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR));
    std::string error;
    EXPECT_NE(media_library(error), nullptr) << error;
}

}  // namespace
}  // namespace orvane_studio::decode::detail

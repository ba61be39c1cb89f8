/*
 * Checks how a path becomes a preview source. The display name is tested as text alone, with no
 * file behind the paths, while loading runs against a temporary folder, once with a real audio
 * file and once with a path where nothing exists.
 */
#include "studio/src/decode/file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/testing/temp_folder.h"

namespace orvane_studio::decode {
namespace {

TEST(DisplayName, IsTheLastComponentOfThePath) {
    struct Case {
        const char* path;
        const char* name;
    };
    for (const Case& c : {
             Case{"/a/b/c.wav", "c.wav"},
             Case{"c.wav", "c.wav"},
             Case{"a/b/", "b"},
             Case{"a/b/.", "b"},
             Case{"a//b.wav", "b.wav"},
             // No last name: the path is shown whole.
             Case{"/", "/"},
             Case{"", ""},
             Case{"a/..", "a/.."},
             Case{".", "."},
             // Bytes that are not UTF-8 are shown as U+FFFD.
             Case{"/in/\xff\xfe.wav", "\xEF\xBF\xBD\xEF\xBF\xBD.wav"},
             Case{"/in/caf\xC3\xA9.wav", "caf\xC3\xA9.wav"},
         }) {
        EXPECT_EQ(display_name(c.path), c.name) << c.path;
    }
}

TEST(LoadFileSource, NamesTheSourceAfterThePath) {
    orvane::testing::TempFolder folder;
    const std::string path = folder.file("c.wav");
    // The fixture gets a new name here, so the id and name expected below can come from the path
    // passed in and not from the fixture's own name.
    std::filesystem::copy_file(ORVANE_DECODE_FIXTURES "/mono_44100.wav", path);

    const FileSourceResult result = load_file_source(path, 44100.0f);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.source.id, "file:" + path);
    EXPECT_EQ(result.source.name, "c.wav");
    // 4410 samples at the requested 44100 Hz are a tenth of a second.
    EXPECT_EQ(result.source.audio.left.size(), 4410u);
}

TEST(LoadFileSource, PassesTheDecodeErrorOnUnchanged) {
    orvane::testing::TempFolder folder;
    const FileSourceResult result = load_file_source(folder.file("gone.wav"), 48000.0f);
    // The whole text is compared, so a prefix or path added on the way up would fail here.
    EXPECT_EQ(result.error, "No such file or directory (os error 2)");
    EXPECT_TRUE(result.source.id.empty());
}

}  // namespace
}  // namespace orvane_studio::decode

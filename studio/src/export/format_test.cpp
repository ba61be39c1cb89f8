// The three formats, their names in JSON and where each is installed.
#include "studio/src/export/format.h"

#include <gtest/gtest.h>

#include "studio/src/folders/testing/folder_env.h"

namespace orvane_studio::export_ {
namespace {

using nlohmann::json;

// Checks each format's position against its enum value and its texts, so reordering the enum,
// kFormats or one of the name and extension tables alone fails here.
TEST(Formats, NamesExtensionsAndOrder) {
    ASSERT_EQ(kFormats.size(), 3u);
    const char* names[] = {"au", "vst3", "clap"};
    const char* extensions[] = {"component", "vst3", "clap"};
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        EXPECT_EQ(kFormats[i].index(), i);
        EXPECT_EQ(kFormats[i].name(), names[i]);
        EXPECT_EQ(kFormats[i].extension(), extensions[i]);
    }
}

TEST(Formats, ReadFromJsonAnswersTheUnknownVariantError) {
    const std::string expected = ", expected one of `au`, `vst3`, `clap`";
    // The input order differs from kFormats on purpose: the list must come back as written, not
    // sorted.
    FormatsRead read = formats_from_json(json::parse(R"(["clap", "au", "vst3"])"));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.formats, (std::vector<Format>{Format::clap, Format::au, Format::vst3}));
    // An empty array is a valid list of no formats, not an error.
    EXPECT_TRUE(formats_from_json(json::array()).ok());

    // "CLAP" after a valid "clap" shows that names match by exact case and that one good element
    // does not hide a later bad one. The last case is a bare string, so it fails as a list and
    // names a sequence, not the formats, as expected.
    const std::pair<const char*, std::string> errors[] = {
        {R"(["clap", "CLAP"])", "unknown variant `CLAP`" + expected},
        {R"(["aax"])", "unknown variant `aax`" + expected},
        {R"([""])", "unknown variant ``" + expected},
        {R"([1])", "invalid type: integer `1`" + expected},
        {R"([null])", "invalid type: null" + expected},
        {R"("clap")", "invalid type: string \"clap\", expected a sequence"},
    };
    for (const auto& [text, error] : errors)
        EXPECT_EQ(formats_from_json(json::parse(text)).error, error) << text;
}

TEST(Formats, InstallFoldersUnderTheHomeFolder) {
    testing::FolderEnv env{{{"HOME", "/home/u"}}};
    // An enumerator has no methods, so it is wrapped in a Format before install_dir can be called.
    EXPECT_EQ(Format(Format::clap).install_dir(), "/home/u/.clap");
    EXPECT_EQ(Format(Format::vst3).install_dir(), "/home/u/.vst3");
    EXPECT_EQ(Format(Format::au).install_dir(), "/home/u/Library/Audio/Plug-Ins/Components");
    // Null takes HOME out of the environment; the same folders then come back without the
    // "/home/u/" in front.
    env.set("HOME", nullptr);
    EXPECT_EQ(Format(Format::clap).install_dir(), ".clap") << "relative without a home folder";
    EXPECT_EQ(Format(Format::au).install_dir(), "Library/Audio/Plug-Ins/Components");
}

}  // namespace
}  // namespace orvane_studio::export_

// Importing a file into a project's assets folder under a free name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/testing/temp_folder.h"
#include "studio/src/library/assets/file_names.h"
#include "studio/src/library/assets/import_asset.h"

namespace orvane_studio::library {
namespace {

namespace fs = std::filesystem;

// Binary mode and stream iterators keep NUL bytes and white space, so files can be compared byte
// for byte. A file that cannot be opened reads as empty text.
std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ImportAsset, FreeNamesKeepTheExtension) {
    orvane::testing::TempFolder sources, project;
    // The number goes before the last dot only, so "archive.tar.gz" gives "archive.tar-2.gz". In
    // ".hidden" that dot comes first and the stem is empty, hence "-2.hidden".
    const struct {
        const char* file;
        const char* first;
        const char* second;
    } cases[] = {
        {"Logo.png", "assets/Logo.png", "assets/Logo-2.png"},
        {"README", "assets/README", "assets/README-2"},
        {".hidden", "assets/.hidden", "assets/-2.hidden"},
        {"archive.tar.gz", "assets/archive.tar.gz", "assets/archive.tar-2.gz"},
        {"Caf\u00e9 Logo.svg", "assets/Caf\u00e9 Logo.svg", "assets/Caf\u00e9 Logo-2.svg"},
    };
    for (const auto& c : cases) {
        const std::string source = sources.file(c.file);
        // The stream is a temporary, so the file is closed before the import reads it. The NUL in
        // the middle would expose a copy that stops at the end of a C string.
        std::ofstream(source, std::ios::binary) << "bytes of " << c.file << '\0' << "end";
        EXPECT_EQ(import_asset(project.path(), source).value(), c.first);
        // The first import has taken the plain name, so the same source now gets "-2".
        EXPECT_EQ(import_asset(project.path(), source).value(), c.second);
        EXPECT_EQ(file_text(project.file(c.second)), file_text(source)) << c.file;
    }
}

TEST(ImportAsset, ThirdCopyAndTakenNamesOfAnyKind) {
    orvane::testing::TempFolder sources, project;
    std::ofstream(sources.file("Logo.png")) << "png";
    fs::create_directories(project.file("assets/Logo.png"));
    // The link's target does not exist, so a test that follows links would call this name free. It
    // must count as taken, as the folder above does, which leaves "Logo-3.png".
    fs::create_symlink("nowhere", project.file("assets/Logo-2.png"));
    EXPECT_EQ(import_asset(project.path(), sources.file("Logo.png")).value(), "assets/Logo-3.png");
}

TEST(ImportAsset, InvalidNamesFailBeforeAnythingIsMade) {
    orvane::testing::TempFolder project;
    // The last part of each path is empty, "." or "..", or is not UTF-8: the byte 0xFF never
    // occurs in UTF-8 text.
    for (const char* source : {"x/", "/", "x/.", "x/..", "..", "x/\xFF.png", ""}) {
        EXPECT_EQ(import_asset(project.path(), source).error(), "invalid file name") << source;
        EXPECT_FALSE(fs::exists(project.file("assets"))) << source;
    }
}

TEST(ImportAsset, SystemErrorsAnswerTheSystemText) {
    orvane::testing::TempFolder sources, project;
    // The name is valid, so the import gets past the name check and fails only at the missing
    // source.
    EXPECT_EQ(import_asset(project.path(), sources.file("missing.png")).error(),
              "No such file or directory (os error 2)");
    EXPECT_TRUE(fs::is_directory(project.file("assets"))) << "the folder is made first and stays";
    std::ofstream(sources.file("a.png")) << "png";
    orvane::testing::TempFolder blocked;
    // A regular file holds the name "assets", so the folder cannot be made. Only the failure is
    // checked here, not its text.
    std::ofstream(blocked.file("assets")) << "a file where the folder goes";
    EXPECT_FALSE(import_asset(blocked.path(), sources.file("a.png")).ok());
}

TEST(SplitName, AtTheLastDot) {
    EXPECT_EQ(split_name("Logo.png").stem, "Logo");
    EXPECT_EQ(split_name("Logo.png").extension, ".png");
    EXPECT_EQ(split_name("README").extension, "");
    EXPECT_EQ(split_name(".hidden").stem, "");
    // The extension includes its dot, so a name that ends in one has the extension "." and not an
    // empty one.
    EXPECT_EQ(split_name("a.").extension, ".");
}

}  // namespace
}  // namespace orvane_studio::library

// Project folders and files whose names are outside ASCII (and outside any
// 8-bit code page): paths are UTF-8 text everywhere in the engine and must reach
// the file system whole. On Windows every system call takes UTF-16, so this
// shows that no narrow call is left on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/project/file_read.h"
#include "engine/project/project.h"
#include "engine/project/project_files.h"
#include "engine/testing/temp_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// German, a snowman and a piano: one name that no 8-bit code page holds.
const std::string kFolderName = "Projekt \u00c4\u00df \u2603 \U0001f3b9";

const std::vector<std::uint8_t> kProjectJson = [] {
    const std::string text = R"({"orvane": 0,
        "product": {"id": "com.orvane.unicode", "name": "Gr\u00fc\u00dfe", "vendor": "Orvane"},
        "graph": {"nodes": [{"id": "in", "type": "input"}], "connections": ["in -> out"]}})";
    return std::vector<std::uint8_t>(text.begin(), text.end());
}();

TEST(UnicodePaths, ProjectLoadsFromAFolderOrItsFile) {
    testing::TempFolder temp;
    const std::string file = temp.write(kFolderName + "/project.json", kProjectJson);
    const std::string folder = temp.file(kFolderName);

    // A caller may pass the folder, the folder with a trailing slash, or project.json itself; all
    // three must give the same project.
    for (const std::string& path : {folder, folder + "/", file}) {
        SCOPED_TRACE(path);
        const Project project = Project::load(path);
        EXPECT_EQ(project.product.name, "Gr\u00fc\u00dfe");
        // Compares file system identity, not text, so a different separator or trailing slash in
        // dir does not matter. Both paths must exist for this.
        EXPECT_TRUE(fs::equivalent(pathFromUtf8(project.dir), pathFromUtf8(folder))) << project.dir;
        EXPECT_NE(project.dir.find(kFolderName), std::string::npos)
            << "kept as UTF-8: " << project.dir;
    }
}

TEST(UnicodePaths, MissingProjectNamesThePathItTried) {
    testing::TempFolder temp;
    // Nothing is written in this test, so the load has to fail, and the message must carry the
    // path byte for byte.
    const std::string file = temp.file(kFolderName + "/project.json");
    try {
        Project::load(file);
        FAIL() << "a missing project loaded";
    } catch (const ProjectError& e) {
        EXPECT_EQ(std::string(e.what()), file + ": cannot open file");
    }
}

TEST(UnicodePaths, AssetsAreResolvedReadAndStamped) {
    testing::TempFolder temp;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    temp.write(kFolderName + "/assets/h\u00e4lle \u2603.wav", bytes);
    const std::string folder = temp.file(kFolderName);

    // The "./" step must not stop the name from resolving to the file written above.
    const std::string path = projectFilePath(folder, "assets/./h\u00e4lle \u2603.wav", "ir");
    EXPECT_EQ(readRegularFile(path), bytes);
    const auto stamp = regularFileStamp(path);
    // Fatal on failure, because the next line dereferences the optional.
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, bytes.size());

    EXPECT_FALSE(regularFileStamp(folder).has_value()) << "a folder has no stamp";
    // Only regular files can be read: a folder throws, just as it yields no stamp.
    EXPECT_THROW(readRegularFile(folder + "/assets"), std::runtime_error);
    try {
        readRegularFile(folder + "/assets/\u00f6de.wav");
        FAIL() << "a missing file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + folder + "/assets/\u00f6de.wav");
    }
}

#ifdef _WIN32
TEST(UnicodePaths, WindowsDriveAndShareNamesAreAbsolute) {
    testing::TempFolder temp;
    temp.write(kFolderName + "/project.json", kProjectJson);
    const std::string folder = temp.file(kFolderName);
    // "C:x.wav" (relative to the drive's current folder) and "\x.wav" (no drive) are not absolute
    // to std::filesystem on Windows, yet both could leave the project folder, so they are refused
    // with the same message as the rest.
    for (const char* name : {"C:x.wav", "c:/x.wav", "C:\\x.wav", "\\x.wav", "/x.wav",
                             "\\\\server\\share\\x.wav", "\\\\?\\C:\\x.wav", "\\\\.\\pipe\\x"}) {
        SCOPED_TRACE(name);
        try {
            projectFilePath(folder, name, "ir");
            // Non-fatal, unlike FAIL, so the remaining names are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const ProjectError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("ir: \"") + name +
                                                 "\" is an absolute path; name a file inside "
                                                 "the project folder");
        }
    }
    try {
        // Backslashes must count as separators: "assets" goes one level down, the first ".."
        // returns to the project folder and the second climbs above it.
        projectFilePath(folder, "assets\\..\\..\\secret.wav", "ir");
        ADD_FAILURE() << "a backslashed climb out was accepted";
    } catch (const ProjectError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ir: \"assets\\..\\..\\secret.wav\" leads outside the project folder");
    }
}
#endif

}  // namespace
}  // namespace orvane

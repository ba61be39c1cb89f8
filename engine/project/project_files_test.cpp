/*
 * Runs projectFilePath against a real folder tree with files and symbolic links, because following
 * links cannot be tested on text alone. The fixture builds the tree before each test, and errorOf
 * turns a refusal into its message so that tables can compare it word for word. The last test
 * hands the returned path to the audio loader, the way a real reader would.
 */
#include "engine/project/project_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dsp/audio_file.h"
#include "engine/project/file_read.h"
#include "engine/project/project.h"
#include "engine/testing/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A 16-bit mono WAV of one frame, 0.5.
const std::vector<std::uint8_t> kWav = {'R',  'I',  'F', 'F', 38,   0,    0, 0, 'W',  'A', 'V', 'E',
                                        'f',  'm',  't', ' ', 16,   0,    0, 0, 1,    0,   1,   0,
                                        0x44, 0xAC, 0,   0,   0x88, 0x58, 1, 0, 2,    0,   16,  0,
                                        'd',  'a',  't', 'a', 2,    0,    0, 0, 0x00, 0x40};

// A project folder "project" with assets inside it and a secret beside it:
//   secret.wav
//   project/assets/ir.wav
//   project/assets/inner-link.wav -> ir.wav
//   project/assets/outer-link.wav -> ../../secret.wav
//   project/outside -> .. (the folder holding the project)
class ProjectFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.write("secret.wav", kWav);
        root_.write("project/assets/ir.wav", kWav);
        // The first argument is the link's target, and a relative target is resolved from the
        // folder that holds the link. From project/assets, "../../secret.wav" therefore reaches
        // the file beside the project.
        fs::create_symlink("ir.wav", root_.file("project/assets/inner-link.wav"));
        fs::create_symlink("../../secret.wav", root_.file("project/assets/outer-link.wav"));
        fs::create_directory_symlink("..", root_.file("project/outside"));
    }

    std::string project() const { return root_.file("project"); }

    // The text of the ProjectError that resolving `name` raises ("" when none).
    std::string errorOf(const std::string& name, const std::string& where = "ir") const {
        try {
            // Only a ProjectError is caught; any other exception, such as a bare filesystem error,
            // fails the test.
            projectFilePath(project(), name, where);
        } catch (const ProjectError& e) {
            return e.what();
        }
        return "";
    }

    testing::TempFolder root_;
};

struct Resolved {
    std::string name;
    std::string path;  // below the project folder
};

// Expected paths show the normalised name, so "./assets/../assets//ir.wav" comes back as
// "/assets/ir.wav" below the project. The inner link keeps its own name and is not replaced by its
// target.
TEST_F(ProjectFilesTest, RelativeNamesInsideTheFolderResolveNormalised) {
    const std::vector<Resolved> cases = {
        {"assets/ir.wav", "/assets/ir.wav"},
        {"./assets/../assets//ir.wav", "/assets/ir.wav"},
        {"assets/inner-link.wav", "/assets/inner-link.wav"},  // a link that stays inside
        {"assets/missing.wav", "/assets/missing.wav"},        // the reader reports it
    };
    for (const Resolved& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(projectFilePath(project(), c.name, "ir"), project() + c.path);
    }
}

TEST_F(ProjectFilesTest, FolderWithTrailingSeparatorOrReachedByALinkStillContainsItsFiles) {
    EXPECT_EQ(projectFilePath(project() + "/", "assets/ir.wav", "ir"),
              project() + "/assets/ir.wav");
    // The folder and the file are both resolved before they are compared, so a linked project
    // still contains its files. The returned path keeps the link's name as the caller gave it.
    fs::create_directory_symlink("project", root_.file("project-link"));
    EXPECT_EQ(projectFilePath(root_.file("project-link"), "assets/ir.wav", "ir"),
              root_.file("project-link") + "/assets/ir.wav");
}

struct Refused {
    std::string name;
    std::string message;  // after "ir: "
};

TEST_F(ProjectFilesTest, NamesThatLeaveTheFolderOrNameNoFileAreRefused) {
    // This file exists and can be read, so its refusal rests on the absolute form of the name
    // alone.
    const std::string secret = root_.file("secret.wav");
    // The NUL row passes its length, 31, because the string would otherwise end at
    // "assets/ir.wav", a name that is accepted. "outside/secret.wav" holds no ".." and passes the
    // textual checks, so only following the link reveals that it leaves the folder.
    const std::vector<Refused> cases = {
        {"", "the file name is empty"},
        {std::string("assets/ir.wav\0/../../secret.wav", 31),
         "the file name holds a NUL character"},
        {secret, "\"" + secret + "\" is an absolute path; name a file inside the project folder"},
        {"/dev/zero", "\"/dev/zero\" is an absolute path; name a file inside the project folder"},
        {"../secret.wav", "\"../secret.wav\" leads outside the project folder"},
        {"assets/../../secret.wav", "\"assets/../../secret.wav\" leads outside the project folder"},
        {"assets/outer-link.wav", "\"assets/outer-link.wav\" leads outside the project folder"},
        {"outside/secret.wav", "\"outside/secret.wav\" leads outside the project folder"},
        {".", "\".\" does not name a file"},
        {"assets/..", "\"assets/..\" does not name a file"},
        {"assets", "\"assets\" is not a regular file"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.name), "ir: " + c.message);
    }
}

TEST_F(ProjectFilesTest, ErrorsBeginWithTheCallersPlace) {
    EXPECT_EQ(errorOf("../secret.wav", "osc 2, sample 1"),
              "osc 2, sample 1: \"../secret.wav\" leads outside the project folder");
}

#ifndef _WIN32
// Opening a pipe that has no writer would block, so the refusal must come from the file's status.
// mkfifo is a POSIX call, hence the guard.
TEST_F(ProjectFilesTest, FifoIsRefusedWithoutOpeningIt) {
    ASSERT_EQ(::mkfifo(root_.file("project/assets/pipe.wav").c_str(), 0600), 0);
    EXPECT_EQ(errorOf("assets/pipe.wav"), "ir: \"assets/pipe.wav\" is not a regular file");
}
#endif

TEST_F(ProjectFilesTest, FileLargerThanTheLimitIsRefused) {
    const std::string big = root_.write("project/assets/big.wav", kWav);
    // One byte over is the smallest size refused, as a file of exactly the limit is still
    // accepted.
    fs::resize_file(big, kMaxFileBytes + 1);  // sparse: nothing is written
    EXPECT_EQ(errorOf("assets/big.wav"), "ir: \"assets/big.wav\" is larger than 1 GiB");
}

TEST_F(ProjectFilesTest, ResolvedPathFeedsTheAudioLoader) {
    const auto data = dsp::loadAudioFile(projectFilePath(project(), "assets/ir.wav", "ir"));
    // The sample bytes 0x00 0x40 are little-endian 0x4000, and 16384 / 32768 is exactly 0.5, so
    // comparing floats for equality is sound.
    EXPECT_EQ(data->left, std::vector<float>{0.5f});
    // Resolving a missing file succeeds; the complaint has to come from the loader.
    const std::string missing = projectFilePath(project(), "assets/missing.wav", "ir");
    try {
        dsp::loadAudioFile(missing);
        // Without this line a load that raised nothing would let the test pass.
        ADD_FAILURE() << "a missing file loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + project() + "/assets/missing.wav");
    }
}

}  // namespace
}  // namespace orvane

// The user folders over the shell's map, each "cannot be determined" case, and
// the per-user temporary folder that stands in for the shared one.
#include "studio/src/folders/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/testing/temp_folder.h"
#include "studio/src/folders/testing/folder_env.h"

namespace orvane_studio::folders {
namespace {

namespace fs = std::filesystem;
using orvane::testing::TempFolder;
using testing::FolderEnv;

// Gives an undetermined folder a visible text, so that the table below can hold it beside real
// paths.
std::string text(const std::optional<fs::path>& folder) {
    return folder ? folder->string() : "<none>";
}

TEST(StudioFolders, UserFoldersFollowTheShellsMapOrAreNone) {
    TempFolder config;
    {
        // The inner block closes the stream, so the line is in the file before music_dir looks for
        // it.
        std::ofstream dirs(config.file("user-dirs.dirs"));
        dirs << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
    }
    // One environment and the four folders expected from it; `why` names the row when a comparison
    // fails.
    struct Case {
        const char* why;
        std::map<std::string, std::string> env;
        std::string data, cache, music, home;
    };
    // In the first row the trailing slash of "/h/" must be gone from all four results. In the
    // second, XDG_CONFIG_HOME leads to the file written above, whose $HOME/Tunes becomes
    // "/h/Tunes". The last row shows that the data and cache folders need no HOME, while the music
    // folder does.
    const Case cases[] = {
        {"home only", {{"HOME", "/h/"}}, "/h/.local/share", "/h/.cache", "/h/Music", "/h"},
        {"XDG variables",
         {{"HOME", "/h"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CACHE_HOME", "/c"},
          {"XDG_CONFIG_HOME", config.path()}},
         "/d",
         "/c",
         "/h/Tunes",
         "/h"},
        {"nothing set: none determined", {}, "<none>", "<none>", "<none>", "<none>"},
        {"relative home counts as none", {{"HOME", "h"}}, "<none>", "<none>", "<none>", "<none>"},
        {"XDG variables without a home",
         {{"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}},
         "/d",
         "/c",
         "<none>",
         "<none>"},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so a variable set by one row cannot reach the next.
        FolderEnv env(c.env);
        EXPECT_EQ(text(data_dir()), c.data) << c.why;
        EXPECT_EQ(text(cache_dir()), c.cache) << c.why;
        EXPECT_EQ(text(music_dir()), c.music) << c.why;
        EXPECT_EQ(text(home_dir()), c.home) << c.why;
    }
}

// Points TMPDIR at a fresh folder with HOME and the XDG variables unset, so the data and cache
// folders are undetermined unless a test sets more.
class UserTemp : public ::testing::Test {
protected:
    TempFolder root_;
    // Members are initialised in the order of their declaration, so root_ has to come before env_
    // and own_, which both use its path.
    FolderEnv env_{{{"TMPDIR", root_.path()}}};
    fs::path own_ = fs::path(root_.path()) / ("orvane-" + std::to_string(::geteuid()));

    static unsigned mode_of(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0);
        // Drops the file type bits and keeps the permissions together with the set-id and sticky
        // bits.
        return status.st_mode & 07777;
    }
};

TEST_F(UserTemp, PathIsPerUserInsideTmpdirOrTmp) {
    EXPECT_EQ(user_temp_path(), own_);
    const fs::path shared = "/tmp/orvane-" + std::to_string(::geteuid());
    // Null unsets the variable, which leaves /tmp as the parent.
    env_.set("TMPDIR", nullptr);
    EXPECT_EQ(user_temp_path(), shared);
    env_.set("TMPDIR", "relative");
    EXPECT_EQ(user_temp_path(), shared) << "a relative TMPDIR is ignored";
}

TEST_F(UserTemp, IsMadePrivateAndKept) {
    // A known mask makes the expected mode certain: 0700 has no bits in common with 022. It is put
    // back before the first assertion, so a failing one cannot leave it changed for later tests.
    const mode_t mask = ::umask(022);
    Folder first = user_temp_dir();
    ::umask(mask);
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(first.path, own_);
    EXPECT_EQ(mode_of(own_), 0700u);
    // This file shows that the second call accepts the existing folder and does not make it anew.
    std::ofstream(own_ / "kept") << "x";
    Folder again = user_temp_dir();
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_TRUE(fs::exists(own_ / "kept"));
}

TEST_F(UserTemp, OwnFolderWithWiderModeIsNarrowed) {
    // Made by the test itself, so the owner is right and only the mode has to be corrected.
    fs::create_directory(own_);
    ::chmod(own_.c_str(), 0777);
    ASSERT_TRUE(user_temp_dir().ok());
    EXPECT_EQ(mode_of(own_), 0700u);
}

TEST_F(UserTemp, LinkFileOrMissingParentIsRefused) {
    const std::string refused =
        "the temporary folder " + own_.string() + " is not a private folder of this user";
    fs::create_directory(fs::path(root_.path()) / "elsewhere");
    // The link leads to a folder of this same user, so it would pass every check if links were
    // followed.
    fs::create_directory_symlink(fs::path(root_.path()) / "elsewhere", own_);
    EXPECT_EQ(user_temp_dir().error, refused) << "a link, even to a folder";
    // With neither HOME nor XDG_DATA_HOME set, data_or_temp ends in the same check and must hand
    // on its error unchanged.
    EXPECT_EQ(data_or_temp().error, refused) << "the fallback checks it too";
    // Removes the link and not the folder behind it, which frees the name for a plain file.
    fs::remove(own_);
    std::ofstream(own_) << "file";
    EXPECT_EQ(user_temp_dir().error, refused);

    // Only the last folder of the path is made, so a missing parent surfaces as the ENOENT of
    // mkdir and not as the refusal above.
    FolderEnv missing{{{"TMPDIR", root_.file("missing")}}};
    EXPECT_EQ(user_temp_dir().error, "No such file or directory (os error 2)");
}

TEST_F(UserTemp, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    // Pretend to be another user: the folder named for this uid belongs to nobody.
    fs::create_directory(own_);
    // The folder keeps the name for this uid but gets another owner, so only the ownership check
    // can refuse it.
    ASSERT_EQ(::chown(own_.c_str(), 65534, 65534), 0);
    EXPECT_EQ(user_temp_dir().error,
              "the temporary folder " + own_.string() + " is not a private folder of this user");
}

TEST_F(UserTemp, DataAndCacheFallBackToItOnlyWhenUndetermined) {
    // The fixture leaves both folders undetermined, so the two calls must arrive at the same
    // private folder.
    Folder data = data_or_temp();
    ASSERT_TRUE(data.ok()) << data.error;
    EXPECT_EQ(data.path, own_);
    EXPECT_EQ(cache_or_temp().path, own_);

    // HOME alone is enough to determine both folders, and the fallback is no longer used. Only
    // paths are compared, so "/h" need not exist.
    env_.set("HOME", "/h");
    EXPECT_EQ(data_or_temp().path, fs::path("/h/.local/share"));
    EXPECT_EQ(cache_or_temp().path, fs::path("/h/.cache"));
}

}  // namespace
}  // namespace orvane_studio::folders

// Moving projects to the real freedesktop Trash through GIO. GIO reads the
// user's data folder once per process, so this program points HOME at a
// fresh folder before anything else runs; CTest runs every case in a process
// of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "studio/src/library/projects/delete_project.h"
#include "studio/src/library/projects/project_list.h"
#include "studio/src/library/projects/projects_dir.h"

namespace orvane_studio::library {
namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with its content at exit.
struct FreshFolder {
    fs::path path;
    explicit FreshFolder(const fs::path& parent) {
        std::string pattern = (parent / "orvane-trash-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~FreshFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const FreshFolder& home() {
    static const FreshFolder folder = [] {
        FreshFolder made(fs::temp_directory_path());
        ::setenv("HOME", made.path.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) ::unsetenv(name);
        return made;
    }();
    return folder;
}
// Before main, so before GIO first looks.
const FreshFolder& kHome = home();

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path make_project(const fs::path& dir) {
    fs::create_directories(dir / "assets");
    std::ofstream(dir / "project.json") << R"({"product": {"name": "Doomed"}})";
    std::ofstream(dir / "assets/a.txt") << "asset";
    return dir;
}

TEST(Trash, AProjectGoesToTheUsersTrashWithItsInfo) {
    const fs::path dir = make_project(projects_dir() / "Doomed Synth");
    ASSERT_EQ(list_projects().size(), 1u);
    EXPECT_EQ(delete_project(dir), std::nullopt);
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(list_projects().empty());
    const fs::path trash = kHome.path / ".local/share/Trash";
    EXPECT_EQ(file_text(trash / "files/Doomed Synth/assets/a.txt"), "asset");
    EXPECT_EQ(file_text(trash / "files/Doomed Synth/project.json"),
              R"({"product": {"name": "Doomed"}})");
    const std::string info = file_text(trash / "info/Doomed Synth.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
}

TEST(Trash, RefusedPathsMoveNothing) {
    const fs::path projects = projects_dir();
    make_project(projects / "x");
    std::ofstream(projects / "project.json") << "{}";
    for (const fs::path& dir : {projects, projects / ".", projects / ".." / "Projects" / "x"})
        EXPECT_EQ(delete_project(dir), "not a Orvane project") << dir;
    EXPECT_TRUE(fs::exists(projects / "x/project.json"));
    EXPECT_FALSE(fs::exists(kHome.path / ".local/share/Trash/files"));
}

// A projects folder on a system mount (tmpfs /dev/shm) while the Trash lies
// under HOME: GIO refuses, its text comes back, and nothing is deleted.
TEST(Trash, AProjectGIOCannotTrashStaysWhereItIsAndTheTextComesBack) {
    struct stat shm {
    }, here{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(kHome.path.c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no /dev/shm on a file system of its own";
    const FreshFolder music("/dev/shm");
    fs::create_directories(kHome.path / ".config");
    std::ofstream(kHome.path / ".config/user-dirs.dirs")
        << "XDG_MUSIC_DIR=\"" << music.path.string() << "\"\n";
    ASSERT_EQ(projects_dir(), music.path / "Orvane/Projects");
    const fs::path dir = make_project(projects_dir() / "Elsewhere");
    const Failure failed = delete_project(dir);
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->empty());
    EXPECT_EQ(file_text(dir / "assets/a.txt"), "asset");
    EXPECT_EQ(list_projects().size(), 1u);
    fs::remove(kHome.path / ".config/user-dirs.dirs");
}

}  // namespace
}  // namespace orvane_studio::library

// The projects folder and project files: where the folder is, the list the
// page shows, reading, strict parsing, the pretty form, atomic saves and the
// guard of the move to the Trash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/library/projects/delete_project.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/library/projects/project_list.h"
#include "studio/src/library/projects/projects_dir.h"
#include "studio/src/library/testing/projects_home.h"
#include "studio/src/library/testing/recording_trash.h"

namespace orvane_studio::library {
namespace {

namespace fs = std::filesystem;
using testing::ProjectsHome;

// Sets access and modification time alike; negative seconds lie before 1970. ASSERT_EQ returns
// from this helper only, so the calling test runs on after a failure.
void set_modified(const fs::path& file, long long seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// Binary, so the bytes are compared as stored. A file that cannot be opened gives "".
std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Goes down the fallbacks one by one. Each of the first two environments has its own block, so it
// is gone before the next one is set up.
TEST(ProjectsDir, MusicFolderThenHomeThenWorkingFolder) {
    {
        ProjectsHome home;
        EXPECT_EQ(projects_dir(), home.home() / "Music/Orvane/Projects");
    }
    orvane::testing::TempFolder config;
    // The unnamed stream is destroyed at the end of the statement, which flushes the file before
    // projects_dir() is asked.
    std::ofstream(config.file("user-dirs.dirs")) << "XDG_MUSIC_DIR=\"/srv/tunes\"\n";
    {
        orvane_studio::testing::FolderEnv env(
            {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config.path()}});
        // The configured folder lies outside HOME, so this shows that it wins over the home
        // folder.
        EXPECT_EQ(projects_dir(), fs::path("/srv/tunes/Orvane/Projects"));
    }
    // Neither a music nor a home folder is to be found here, which leaves ".".
    orvane_studio::testing::FolderEnv nothing;
    EXPECT_EQ(projects_dir(), fs::path("./Orvane/Projects"));
}

// Mixes three projects that must be listed with two entries that must not, and checks fields,
// order and the JSON text in one go.
TEST(ListProjects, KeepsReadableProjectsNewestFirst) {
    ProjectsHome home;
    const fs::path a =
        home.project("A", R"({"product": {"name": "Alpha", "description": "first"}})");
    // Valid JSON whose values have the wrong type: the project stays in the list with the fallback
    // texts.
    const fs::path b = home.project("B", R"({"product": {"name": 42, "description": 7}})");
    // The comment makes this invalid as strict JSON. Its time, set below, is the newest of all, so
    // it would come first if it were let in.
    home.project("C", "{\n  // x\n  \"product\": {\"name\": \"Commented\"}\n}");
    // A plain file among the folders: D/project.json cannot be opened.
    std::ofstream(home.projects() / "D") << "{}";
    const fs::path e = home.project("E", R"({"product": {"name": "Early"}})");
    set_modified(a / "project.json", 1'700'000'000);
    set_modified(b / "project.json", 1'700'000'500);
    set_modified(home.projects() / "C/project.json", 1'800'000'000);
    set_modified(e / "project.json", -86'400);  // a day before 1970

    const std::vector<ProjectEntry> listed = list_projects();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], (ProjectEntry{b.string(), "Untitled", "", 1'700'000'500}));
    EXPECT_EQ(listed[1], (ProjectEntry{a.string(), "Alpha", "first", 1'700'000'000}));
    // The time before 1970 is reported as 0, which also puts this project last.
    EXPECT_EQ(listed[2], (ProjectEntry{e.string(), "Early", "", 0}));
    EXPECT_EQ(listed[1].to_json(), "{\"dir\":\"" + a.string() +
                                       "\",\"name\":\"Alpha\",\"description\":\"first\","
                                       "\"modified\":1700000000}");
}

// All times are equal, so only a stable sort passes: the list must keep the order in which the
// folder was read.
TEST(ListProjects, SameSecondKeepsTheFolderListingOrder) {
    ProjectsHome home;
    for (const char* name : {"one", "two", "three", ".hidden", "five"}) {
        const fs::path dir = home.project(name, "{}");
        set_modified(dir / "project.json", 1'700'000'000);
    }
    std::vector<std::string> listing;
    // The expected order is read from the folder itself, since a file system need not list names
    // in the order of their creation or of the alphabet.
    for (const fs::directory_entry& entry : fs::directory_iterator(home.projects()))
        listing.push_back(entry.path().string());
    std::vector<std::string> dirs;
    for (const ProjectEntry& entry : list_projects()) dirs.push_back(entry.dir);
    EXPECT_EQ(dirs, listing);
}

// The folder is named without being made: asking for the list and for the path must leave the disk
// as it was.
TEST(ListProjects, NoProjectsFolderGivesNothingButTheFolderIsStillNamed) {
    ProjectsHome home;
    EXPECT_TRUE(list_projects().empty());
    EXPECT_EQ(projects_dir(), home.projects());
    EXPECT_FALSE(fs::exists(home.projects()));
}

TEST(ReadProject, MissingOrNotUtf8IsAReadErrorAndTheListLeavesItOut) {
    ProjectsHome home;
    // The byte E9 announces a three-byte sequence in UTF-8, but a quote follows it, so the text is
    // not well-formed.
    const fs::path bad = home.project("Latin1", "{\"product\": {\"name\": \"Caf\xE9\"}}");
    // In a raw string the escape stays as six ASCII characters. read_project must give them back
    // untouched, while the list shows the decoded letter.
    const fs::path good = home.project("Fine", R"({"product": {"name": "Caf\u00e9"}})");
    EXPECT_EQ(read_project(bad).error(), "the file is not UTF-8 text");
    EXPECT_EQ(read_project(home.projects() / "none").error(),
              "No such file or directory (os error 2)");
    EXPECT_EQ(read_project(good).value(), R"({"product": {"name": "Caf\u00e9"}})");
    const std::vector<ProjectEntry> listed = list_projects();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Caf\u00e9");
}

// Columns count from 1 and name the character that cannot be accepted: in {"a":1,} the closing
// brace is the eighth, and in {"a": 1} {} the second value starts at the tenth.
TEST(ReadJson, StrictJsonOnlyWithLineAndColumn) {
    const struct {
        const char* text;
        const char* error_part;  // empty: parses
    } cases[] = {
        {"{\"a\":1,}", "line 1, column 8"},
        {"{\"a\": 1}\n// after", "line 2, column 1"},
        {"{\n  /* c */ \"a\": 1}", "line 2, column 3"},
        {"{\"a\": 1} {}", "line 1, column 10"},
        {"  {\"a\": [1, 2]}\n\t ", ""},
    };
    for (const auto& c : cases) {
        Result<Json> parsed = parse_strict_json(c.text);
        if (*c.error_part == 0) {
            EXPECT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
        } else {
            EXPECT_FALSE(parsed.ok()) << c.text;
            EXPECT_NE(parsed.error().find(c.error_part), std::string::npos) << parsed.error();
        }
    }
    orvane::testing::TempFolder folder;
    std::ofstream(folder.file("x.json")) << "{\"a\":1,}";
    // The position must come through read_json unchanged, and a missing file must give the
    // system's text rather than a parse error.
    EXPECT_NE(read_json(folder.file("x.json")).error().find("line 1, column 8"), std::string::npos);
    EXPECT_EQ(read_json(folder.file("none.json")).error(),
              "No such file or directory (os error 2)");
}

// The input has its keys out of order, nested ones too, so the expected text shows the sorting. It
// also fixes that empty containers stay on one line and that 2.0 is not shortened to 2.
TEST(PrettyJson, SortedTwoSpacesNoFinalLineFeed) {
    const Result<Json> value = parse_strict_json(
        R"({"orvane": 0, "graph": {"nodes": [], "z": {}}, "product": {"name": "Über", "au": {"subtype": "Abcd"}, "mix": 0.1, "n": 2.0}})");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(pretty_json(value.value()).value(),
              "{\n"
              "  \"graph\": {\n"
              "    \"nodes\": [],\n"
              "    \"z\": {}\n"
              "  },\n"
              "  \"orvane\": 0,\n"
              "  \"product\": {\n"
              "    \"au\": {\n"
              "      \"subtype\": \"Abcd\"\n"
              "    },\n"
              "    \"mix\": 0.1,\n"
              "    \"n\": 2.0,\n"
              "    \"name\": \"Über\"\n"
              "  }\n"
              "}");
    // The byte FF occurs nowhere in UTF-8; the writer's exception has to arrive as a failed
    // result.
    EXPECT_FALSE(pretty_json(Json("\xFF")).ok()) << "the writer refuses what is not UTF-8";
}

TEST(WriteAtomic, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    orvane::testing::TempFolder folder;
    const fs::path target = folder.file("project.json");
    std::ofstream(target) << "old";
    EXPECT_EQ(write_atomic(target, "new content"), std::nullopt);
    EXPECT_EQ(file_text(target), "new content");
    EXPECT_FALSE(fs::exists(folder.file("project.tmp")));
    // A name without an extension gets ".tmp" appended; a stale temporary file is reused.
    std::ofstream(folder.file("README.tmp")) << "stale and longer than the text";
    EXPECT_EQ(write_atomic(folder.file("README"), "readme"), std::nullopt);
    EXPECT_EQ(file_text(folder.file("README")), "readme");
    EXPECT_FALSE(fs::exists(folder.file("README.tmp")));
}

// Covers a target that cannot be replaced, a missing parent folder and a path the system calls
// cannot take.
TEST(WriteAtomic, AFailedStepKeepsTheTargetAndAnswersTheSystemText) {
    orvane::testing::TempFolder folder;
    const fs::path target = folder.file("project.json");
    // A folder in the target's place: the new content cannot take its name, and the temporary file
    // must be gone afterwards.
    fs::create_directory(target);
    EXPECT_EQ(write_atomic(target, "{}"), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_FALSE(fs::exists(folder.file("project.tmp"))) << "the failed write leaves nothing";
    EXPECT_EQ(write_atomic(folder.file("none/project.json"), "{}"),
              "No such file or directory (os error 2)");
    // The explicit length 3 keeps the NUL inside the string; without it the path would end after
    // "a".
    EXPECT_EQ(write_atomic(std::string("a\0b", 3), "{}"), "Invalid argument (os error 22)");
}

// Runs the guard against paths that come close to a project, then checks that a real one reaches
// the Trash and that the Trash's own error is passed on.
TEST(DeleteProject, OnlyAProjectStrictlyInsideTheProjectsFolder) {
    ProjectsHome home;
    const fs::path projects = home.projects();
    const fs::path x = home.project("x", "{}");
    fs::create_directories(home.projects() / "bare");
    // Makes the projects folder itself look like a project, so the refusals of `projects`, "." and
    // "x/.." below rest on the path check and not on a missing project.json.
    std::ofstream(projects / "project.json") << "{}";  // a stray file in the folder itself
    // "ProjectsOld" begins with the same letters as "Projects"; comparing the paths as plain text
    // would take it for something inside.
    fs::create_directories(home.home() / "Music/Orvane/ProjectsOld/x");
    std::ofstream(home.home() / "Music/Orvane/ProjectsOld/x/project.json") << "{}";

    // The path through ".." leads back to the real project x and is refused all the same, because
    // the path as written counts too. "bare" has no project.json, "none" does not exist, and the
    // last path is relative, so its components do not begin like those of the projects folder.
    const fs::path refused[] = {
        home.home() / "Music/Orvane/ProjectsOld/x",
        projects,
        projects / "",
        projects / ".",
        projects / ".." / "Projects" / "x",
        projects / "x" / "..",
        projects / "x" / ".",
        projects / "bare",
        projects / "none",
        fs::path("Music/Orvane/Projects/x"),
    };
    for (const fs::path& dir : refused) {
        // A fresh one per path, so `moved` speaks for this path alone.
        testing::RecordingTrash trash;
        EXPECT_EQ(delete_project(dir, trash), "not a Orvane project") << dir;
        EXPECT_TRUE(trash.moved.empty()) << dir;
    }

    testing::RecordingTrash trash;
    EXPECT_EQ(delete_project(x, trash), std::nullopt);
    // A trailing separator is accepted and the path is handed on as written. x passes the check
    // again because the recording Trash leaves the folder in place.
    EXPECT_EQ(delete_project(projects / "x/", trash), std::nullopt);
    trash.answer = "Unable to find or create trash directory";
    EXPECT_EQ(delete_project(x, trash), "Unable to find or create trash directory");
    // The third entry shows that the failing call did reach the Trash: its error came from there,
    // not from the guard.
    EXPECT_EQ(trash.moved, (std::vector<fs::path>{x, projects / "x/", x}));
}

}  // namespace
}  // namespace orvane_studio::library

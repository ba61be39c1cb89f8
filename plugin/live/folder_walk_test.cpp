// The live link's folder walk on this platform: which entries it records, the
// form of their paths and times, the entry limit, and the folders it passes
// over, on small folders that show each rule.
#include "plugin/live/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "engine/project/file_read.h"
#include "engine/testing/temp_folder.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;
// Owns its path, since the entries of a FileTimes only view its text and the one in walk() is gone
// when walk() returns.
struct Walked {
    std::string path;
    FileTimes::Time time;
};
using Entries = std::vector<Walked>;

// What walkFolder found, in the order of paths.
Entries walk(const std::string& folder, std::size_t maxEntries) {
    FileTimes::Builder found;
    walkFolder(folder, maxEntries, found);
    // build() can be called on an rvalue only, hence the move; it also sorts what the walk added
    // in listing order.
    const FileTimes files = std::move(found).build();
    Entries entries;
    for (std::size_t i = 0; i < files.size(); ++i)
        entries.push_back({std::string(files[i].path), files[i].time});
    return entries;
}

// What a Step puts on disk. BrokenLink and Unreadable need no further input: the first points at a
// name that no step creates, the second brings its own file inside.
enum class Make { File, Folder, LinkToFile, LinkToFolder, BrokenLink, Pipe, Unreadable };

// One thing to create below the walked folder. `target` is read for LinkToFile and LinkToFolder
// alone and is relative to the walked folder, not to the link; the step that makes the target
// should come earlier in the list.
struct Step {
    Make make;
    std::string path;  // relative to the walked folder
    std::string target = {};
};

constexpr bool kPosix = fs::path::preferred_separator == '/';

// The recorded path with "/" between names, as on POSIX; the Windows walk
// joins names with the platform's separator.
std::string slashes(std::string path) {
    // On POSIX a backslash is an ordinary character in a name, so the path is left as it is there.
    if constexpr (!kPosix) {
        for (char& c : path)
            if (c == '\\') c = '/';
    }
    return path;
}

// Gives a test its folders to walk. build() may be called several times in one test, and the
// destructor undoes the permissions it took away.
class FolderWalkTest : public ::testing::Test {
protected:
    // Builds the steps under a fresh folder whose own name is not plain ASCII.
    std::string build(const std::vector<Step>& steps) {
        // The counter gives each call a folder of its own, "Projé 1", "Projé 2" and so on, so
        // files of an earlier case cannot show up in a later one.
        const std::string root = temp.path() + "/Projé " + std::to_string(++folders);
        fs::create_directories(pathFromUtf8(root));
        for (const Step& step : steps) {
            const fs::path path = pathFromUtf8(root + "/" + step.path);
            // Parents come into being here, so a step such as "assets/deep/er/b.wav" needs no
            // Folder steps before it.
            fs::create_directories(path.parent_path());
            switch (step.make) {
                case Make::File:
                    // The unnamed stream is closed at the end of this statement; were it still
                    // open, its late write would overwrite the time set next.
                    std::ofstream(path, std::ios::binary) << "x";
                    // An hour back, so that a link's own time differs from it.
                    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
                    break;
                case Make::Folder:
                    fs::create_directories(path);
                    break;
                case Make::LinkToFile:
                    fs::create_symlink(pathFromUtf8(root + "/" + step.target), path);
                    break;
                case Make::LinkToFolder:
                    fs::create_directory_symlink(pathFromUtf8(root + "/" + step.target), path);
                    break;
                case Make::BrokenLink:
                    fs::create_symlink(pathFromUtf8(root + "/missing"), path);
                    break;
                case Make::Pipe:
#ifndef _WIN32
                    // EXPECT rather than ASSERT, because ASSERT returns without a value and this
                    // function returns a string.
                    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << step.path;
#endif
                    break;
                case Make::Unreadable:
                    fs::create_directories(path);
                    // Written before the permissions go, as it could not be created afterwards. If
                    // the walk did get into the folder, this file would turn up among the recorded
                    // paths and fail the case.
                    std::ofstream(path / "inside.wav") << "x";
                    fs::permissions(path, fs::perms::none);
                    locked.push_back(path);
                    break;
            }
        }
        return root;
    }

    // Runs before the members are destroyed, so the locked folders are accessible again by the
    // time `temp` goes. The error_code overload keeps a failure from throwing out of a destructor.
    ~FolderWalkTest() override {
        for (const fs::path& path : locked) {
            std::error_code error;
            fs::permissions(path, fs::perms::owner_all, error);
        }
    }

    orvane::testing::TempFolder temp;
    int folders = 0;
    // Folders whose permissions build() removed and the destructor gives back.
    std::vector<fs::path> locked;
};

// The walk as a user without special rights sees it: run as root, the walk
// happens in a child process that gives up root first (root reads any folder).
Entries walkAsUser(const std::string& folder, std::size_t maxEntries) {
    Entries entries;
#ifndef _WIN32
    if (::geteuid() == 0) {
        int pipe[2];
        if (::pipe(pipe) != 0) return entries;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            // The group goes first: once the user id is given up, the process may no longer change
            // its group. The child leaves through _exit throughout, so it neither runs the
            // fixture's destructors on the shared folder nor carries on with the tests.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            entries = walk(folder, maxEntries);
            // One path per line; times are not sent, so a path containing a line break would not
            // survive the trip.
            for (const auto& entry : entries) {
                const std::string line = entry.path + "\n";
                if (::write(pipe[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                    ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(pipe[1]);
        std::string text;
        char buffer[4096];
        // Reading ends at 0, which comes once no write end is open; that is why the parent has
        // closed its own. It also has to come before waitpid: a child blocked on a full pipe would
        // never exit.
        for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
            // A signal interrupted the read before it got data, so it is simply tried again.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the walking child failed";
        // Cuts the text at line ends: "a\nb\n" gives "a" from 0 to 1 and "b" from 2 to 3, and the
        // search from 4 finds nothing. The times are default values, so callers must not compare
        // them.
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
             at = end + 1)
            entries.push_back({text.substr(at, end - at), {}});
        return entries;
    }
#endif
    return walk(folder, maxEntries);
}

TEST_F(FolderWalkTest, RecordsRegularFilesByPathWithTheirTimes) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::set<std::string> recorded;  // relative paths
        bool posixOnly = false;
    } cases[] = {
        {"files at every depth, with the folder's path in front",
         {{Make::File, "project.json"},
          {Make::File, "assets/a.wav"},
          {Make::File, "assets/deep/er/b.wav"},
          {Make::Folder, "assets/empty"}},
         {"project.json", "assets/a.wav", "assets/deep/er/b.wav"}},
        {"names beginning with a dot, at any depth, and all below such folders",
         {{Make::File, ".DS_Store"},
          {Make::File, ".git/index"},
          {Make::File, "assets/.cache/deep/x.wav"},
          {Make::File, "assets/.x.wav"},
          {Make::File, "assets/x.wav"},
          {Make::File, "assets/a.b/c.wav"}},
         {"assets/x.wav", "assets/a.b/c.wav"}},
        {"names beyond ASCII and with blanks",
         {{Make::File, "Sämples ünd/Ä b.wav"}, {Make::File, "日本/音.wav"}},
         {"Sämples ünd/Ä b.wav", "日本/音.wav"}},
        {"a link to a file counts; links to folders and broken links do not",
         {{Make::File, "outside/big.wav"},
          {Make::LinkToFile, "assets/file-link.wav", "outside/big.wav"},
          {Make::LinkToFolder, "assets/folder-link", "outside"},
          {Make::LinkToFolder, ".hidden-link", "outside"},
          {Make::BrokenLink, "assets/broken.wav"}},
         {"outside/big.wav", "assets/file-link.wav"},
         true},
        {"pipes are not files",
         {{Make::Pipe, "assets/pipe"}, {Make::File, "assets/a.wav"}},
         {"assets/a.wav"},
         true},
        {"a folder it may not read is passed over and the walk goes on",
         {{Make::File, "a/1.wav"},
          {Make::Unreadable, "b"},
          {Make::Unreadable, "c/d"},
          {Make::File, "c/e.wav"},
          {Make::File, "z.wav"}},
         {"a/1.wav", "c/e.wav", "z.wav"},
         true},
    };
    for (const auto& c : cases) {
        // These cases rest on symbolic links, pipes or removed permissions, which build() sets up
        // in the POSIX way.
        if (c.posixOnly && !kPosix) continue;
        const std::string root = build(c.steps);
        // The limit is far above the entries of any case here, so it plays no part in the result.
        const Entries entries = walkAsUser(root, 2000);
        std::set<std::string> recorded;
        for (const auto& entry : entries) {
            const std::string path = slashes(entry.path);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. It must stop the test on failure, because the next line cuts off root.size() +
            // 1 characters, the root and its separator; slashes() keeps lengths unchanged.
            ASSERT_EQ(path.rfind(slashes(root) + "/", 0), 0u) << c.name << ": " << path;
            EXPECT_TRUE(recorded.insert(path.substr(root.size() + 1)).second)
                << c.name << ": twice " << path;
        }
        EXPECT_EQ(recorded, c.recorded) << c.name;
    }

    // Times are the files' last write times; a link's is its file's.
    std::vector<Step> steps = {{Make::File, "a/b.wav"}, {Make::File, "c.wav"}};
    // The link is made just now while c.wav is dated an hour back, so recording the link's own
    // time would show as a difference.
    if (kPosix) steps.push_back({Make::LinkToFile, "d.wav", "c.wav"});
    const std::string root = build(steps);
    // walk() and not walkAsUser(), whose entries may come without times.
    const Entries entries = walk(root, 2000);
    ASSERT_EQ(entries.size(), kPosix ? 3u : 2u);
    // fs::last_write_time follows links, so for d.wav the expected value is the time of c.wav.
    for (const auto& entry : entries)
        EXPECT_EQ(entry.time, fs::last_write_time(pathFromUtf8(entry.path))) << entry.path;
}

TEST_F(FolderWalkTest, TheFolderItselfMayEndInASeparatorOrBeALink) {
    const std::string root = build({{Make::File, "a/b.wav"}});
    // The expected path has a single separator after the root, so the walk must not add a second
    // one.
    Entries entries = walk(root + "/", 2000);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(slashes(entries[0].path), slashes(root) + "/a/b.wav");

    // Links to folders are not followed below the walked folder, but the folder handed in may be
    // one. The paths then begin with the link's name, not with what it points to.
    if constexpr (kPosix) {
        const std::string link = temp.path() + "/link";
        fs::create_directory_symlink(root, link);
        entries = walk(link, 2000);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].path, link + "/a/b.wav");
    }

    // A folder that does not exist and an empty name both give no entries, without an exception.
    EXPECT_TRUE(walk(temp.path() + "/missing", 2000).empty());
    EXPECT_TRUE(walk("", 2000).empty());
}

TEST_F(FolderWalkTest, EveryEntryCountsTowardsTheLimitHiddenOnesAndFoldersIncluded) {
    // Two entries at the top: a hidden folder (one entry, never entered) and
    // a folder of five files; the system's listing tells which comes first.
    const std::string root = build({{Make::File, ".hidden/1"},
                                    {Make::File, ".hidden/2"},
                                    {Make::File, ".hidden/3"},
                                    {Make::File, "sub/1"},
                                    {Make::File, "sub/2"},
                                    {Make::File, "sub/3"},
                                    {Make::File, "sub/4"},
                                    {Make::File, "sub/5"}});
    // Relies on the walk listing the root in the same order as directory_iterator. The root holds
    // just the two folders, so the first name settles the order.
    const bool hiddenFirst =
        fs::directory_iterator(pathFromUtf8(root))->path().filename() == fs::path(".hidden");
    // The entries in the order of the walk: 'h' the hidden folder, 's' the
    // folder, 'f' a file in it.
    const std::string order = hiddenFirst ? "hsfffff" : "sfffffh";
    // Goes from 0, where nothing may be looked at, to one past the 7 entries, where a larger limit
    // changes nothing.
    for (std::size_t limit = 0; limit <= order.size() + 1; ++limit) {
        // Counts the files among the first `limit` entries. With limit 3, "hsfffff" gives "hsf"
        // and 1 file, while "sfffffh" gives "sff" and 2. The min keeps the end within the string
        // for limit 8.
        const auto files = static_cast<std::size_t>(
            std::count(order.begin(), order.begin() + std::min(limit, order.size()), 'f'));
        const Entries entries = walk(root, limit);
        EXPECT_EQ(entries.size(), files) << "limit " << limit << ", walk order " << order;
        for (const auto& entry : entries)
            EXPECT_NE(slashes(entry.path).find("/sub/"), std::string::npos) << entry.path;
    }
}

TEST(FileTimesTest, KeepsEachPathOnceInOrderAndComparesWhole) {
    using Time = FileTimes::Time;
    const Time t1 = Time(std::chrono::seconds(1)), t2 = Time(std::chrono::seconds(2));
    auto make = [](std::vector<std::pair<std::string, Time>> entries) {
        FileTimes::Builder builder;
        for (const auto& [path, time] : entries) builder.add(path, time);
        return std::move(builder).build();
    };
    // Added out of order and with "/p/b" twice, so 4 additions give 3 entries. "/p/a" sorts before
    // "/p/a/c" because a prefix comes before the longer text.
    const FileTimes files = make({{"/p/b", t1}, {"/p/a/c", t2}, {"/p/a", t1}, {"/p/b", t1}});
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], (FileTimes::Entry{"/p/a", t1}));
    EXPECT_EQ(files[1], (FileTimes::Entry{"/p/a/c", t2}));
    EXPECT_EQ(files[2], (FileTimes::Entry{"/p/b", t1}));
    ASSERT_NE(files.find("/p/a/c"), nullptr);
    EXPECT_EQ(*files.find("/p/a/c"), t2);
    for (const char* path : {"/p/a", "/p/a/c", "/p/b"}) EXPECT_EQ(files.count(path), 1u) << path;
    // Near misses for the search: before the first path (""), between two ("/p/a/"), and after the
    // last ("/p/bb", "/q"), where the search ends at size() and must not read an entry.
    for (const char* path : {"", "/p", "/p/", "/p/a/", "/p/bb", "/q"})
        EXPECT_EQ(files.count(path), 0u) << path;

    // Equal although the paths were added in another order and without the duplicate, so the
    // comparison must not depend on how the text is laid out.
    EXPECT_EQ(files, make({{"/p/a/c", t2}, {"/p/b", t1}, {"/p/a", t1}}));
    // The first four differ from `files` in one respect each, a time, a path or the number of
    // entries, so none of the checks in the comparison can be dropped unnoticed.
    const struct {
        const char* name;
        FileTimes other;
    } others[] = {
        {"another time", make({{"/p/a/c", t2}, {"/p/b", t2}, {"/p/a", t1}})},
        {"another path", make({{"/p/a/d", t2}, {"/p/b", t1}, {"/p/a", t1}})},
        {"a path fewer", make({{"/p/a/c", t2}, {"/p/b", t1}})},
        {"a path more", make({{"/p/a/c", t2}, {"/p/b", t1}, {"/p/a", t1}, {"/p/c", t1}})},
        {"none", FileTimes()},
    };
    for (const auto& c : others) EXPECT_NE(files, c.other) << c.name;

    // A copy stands on its own, since the spans are offsets and not pointers into the text;
    // clearing it leaves `files` as it was.
    FileTimes cleared = files;
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(cleared, FileTimes());
    EXPECT_EQ(cleared.count("/p/a"), 0u);
}

}  // namespace
}  // namespace orvane::plugin

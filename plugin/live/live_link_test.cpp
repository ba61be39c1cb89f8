// The live-link file and the watcher of the linked folder, in a fake user's
// data folder.
#include "plugin/live/live_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/project/project.h"
#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

class LiveLinkTest : public ::testing::Test {
protected:
    LiveLinkTest() {
        env.set("XDG_DATA_HOME", nullptr);
        env.set("HOME", (temp.path() + "/home").c_str());
        fs::create_directories(project);
    }
    std::string linkFile() const {
        return temp.path() + "/home/.local/share/Orvane/LiveLink/p.json";
    }
    void writeLink(const std::string& text) {
        fs::create_directories(fs::path(linkFile()).parent_path());
        std::ofstream(linkFile(), std::ios::binary) << text;
    }
    void write(const std::string& name, const std::string& text = "x") {
        fs::create_directories(fs::path(project + "/" + name).parent_path());
        std::ofstream(project + "/" + name, std::ios::binary) << text;
    }
    // Moves a file's time forward, as a save a second later does.
    void touch(const std::string& name) {
        const fs::path path = project + "/" + name;
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
    }

    orvane::testing::TempFolder temp;
    testing::ScopedEnv env;
    const std::string project = temp.path() + "/My \"Project\"";
};

TEST_F(LiveLinkTest, TheLinkIsOnOnlyForAFileNamingAnExistingFolder) {
    const Json path = project;
    const struct {
        std::string text;
        bool on;
    } cases[] = {
        {"{\n  \"project\": " + path.dump() + "\n}", true},
        {R"({"project": )" + path.dump() + R"(, "other": 1})", true},
        {R"({"project": )" + path.dump() + R"(} // note)", false},
        {R"(/* note */ {"project": )" + path.dump() + "}", false},
        {R"({"project": )" + path.dump(), false},
        {R"({"project": ""})", false},
        {R"({"project": 5})", false},
        {R"({"project": ")" + temp.path() + R"(/missing"})", false},
        {R"({"other": "x"})", false},
        {R"([])", false},
        {"", false},
    };
    EXPECT_EQ(LiveLink::linkedProject("p"), "");  // no file
    for (const auto& c : cases) {
        writeLink(c.text);
        EXPECT_EQ(LiveLink::linkedProject("p"), c.on ? project : "") << c.text;
    }
    // A folder named in the file but no longer there: off.
    writeLink(R"({"project": )" + path.dump() + "}");
    EXPECT_EQ(LiveLink::linkedProject("other"), "");
    fs::remove_all(project);
    EXPECT_EQ(LiveLink::linkedProject("p"), "");
}

TEST_F(LiveLinkTest, NoLinkWithoutAPerUserFolder) {
    writeLink(R"({"project": )" + Json(project).dump() + "}");
    ASSERT_EQ(LiveLink::linkedProject("p"), project);
    env.set("HOME", nullptr);
    EXPECT_EQ(LiveLink::linkedProject("p"), "");
    env.set("HOME", "relative/home");
    EXPECT_EQ(LiveLink::linkedProject("p"), "");
}

TEST_F(LiveLinkTest, AnIdThatCouldNameAnotherFileIsNoLink) {
    // Valid link files one folder up ("../x") and under the ids "/p" and "./p"
    // would reach ("LiveLink//p.json" is "LiveLink/p.json").
    const std::string text = R"({"project": )" + Json(project).dump() + "}";
    writeLink(text);
    std::ofstream(temp.path() + "/home/.local/share/Orvane/x.json", std::ios::binary) << text;
    ASSERT_EQ(LiveLink::linkedProject("p"), project);
    for (const std::string id : {"../x", "/p", "./p", ""})
        EXPECT_EQ(LiveLink::linkedProject(id), "") << id;
}

TEST_F(LiveLinkTest, WatchesFilesButNotHiddenOnes) {
    write("project.json");
    write("assets/a.wav");
    write(".DS_Store");
    write(".git/index");
    write("assets/.cache/x");
    LiveLink link;
    EXPECT_FALSE(link.poll());  // nothing watched
    link.watch(project);
    EXPECT_EQ(link.files().size(), 2u);
    EXPECT_TRUE(link.files().count(project + "/assets/a.wav"));
    EXPECT_FALSE(link.poll());

    touch(".DS_Store");
    touch(".git/index");
    touch("assets/.cache/x");
    write(".hidden-new");
    EXPECT_FALSE(link.poll());

    touch("assets/a.wav");
    EXPECT_TRUE(link.poll());
    EXPECT_FALSE(link.poll());
    write("assets/b.wav");
    EXPECT_TRUE(link.poll());
    fs::remove(project + "/assets/b.wav");
    EXPECT_TRUE(link.poll());
    fs::rename(project + "/assets/a.wav", project + "/assets/c.wav");
    EXPECT_TRUE(link.poll());

    link.clear();
    EXPECT_EQ(link.folder(), "");
    EXPECT_TRUE(link.files().empty());
    EXPECT_FALSE(link.poll());
}

TEST_F(LiveLinkTest, LinksToFoldersAreNotFollowedAndTheWalkStopsAt2000Entries) {
    write("project.json");
    const std::string outside = temp.path() + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/big.wav") << "x";
    fs::create_directory_symlink(outside, project + "/linked");
    fs::create_symlink(outside + "/big.wav", project + "/file-link.wav");
    LiveLink link;
    link.watch(project);
    EXPECT_EQ(link.files().size(), 2u);  // project.json and the link to a file
    EXPECT_TRUE(link.files().count(project + "/file-link.wav"));

    fs::remove(project + "/linked");
    fs::remove(project + "/file-link.wav");
    for (int i = 0; i < 2100; ++i) write("many/f" + std::to_string(i));
    link.watch(project);
    // The folder "many" is an entry itself: at most 2000 entries looked at.
    EXPECT_LE(link.files().size(), LiveLink::kMaxEntries);
    EXPECT_GE(link.files().size(), LiveLink::kMaxEntries - 2);
}

// A folder whose listing shows a sub-folder of 3000 files before project.json:
// a walk of 2000 entries never reaches it, yet its edits must be seen, and so
// must those of the files the layout names.
TEST_F(LiveLinkTest, ProjectJsonAndTheLayoutsFilesAreWatchedFirstInALargeFolder) {
    write("project.json", "{}");
    // The order of a listing is the file system's: pick a sub-folder name
    // that it lists before project.json.
    std::string many;
    for (int attempt = 0; attempt < 200 && many.empty(); ++attempt) {
        const std::string name = "pack" + std::to_string(attempt);
        fs::create_directory(project + "/" + name);
        for (const auto& entry : fs::directory_iterator(project)) {
            if (entry.path().filename() == "project.json") break;
            if (entry.path().filename() == name) many = name;
        }
        if (many.empty()) fs::remove(project + "/" + name);
    }
    ASSERT_FALSE(many.empty()) << "no name listed before project.json";
    for (int i = 0; i < 3000; ++i) write(many + "/f" + std::to_string(i));
    write(many + "/knob.png");
    write("z/other.png");

    LiveLink plain;
    plain.watch(project);
    const std::string json = (fs::path(project) / "project.json").string();
    EXPECT_TRUE(plain.files().count(json));

    const std::string layout = R"({"size": [400, 300], "layers": [
        {"type": "picture", "image": ")" +
                               many + R"(/knob.png"},
        {"fill": "#ff0000", "font": "../outside.ttf", "name": "Knob 1.5"}]})";
    EXPECT_EQ(LiveLink::layoutFiles(Json::parse(layout)),
              (std::vector<std::string>{many + "/knob.png", "Knob 1.5"}));
    LiveLink link;
    link.watch(project);
    link.watchFirst(LiveLink::layoutFiles(Json::parse(layout)));
    EXPECT_LE(link.files().size(), LiveLink::kMaxEntries);
    EXPECT_FALSE(link.poll());

    touch("project.json");
    EXPECT_TRUE(link.poll());
    EXPECT_FALSE(link.poll());
    touch(many + "/knob.png");
    EXPECT_TRUE(link.poll());
}

}  // namespace
}  // namespace orvane::plugin

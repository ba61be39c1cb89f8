// The live link on Windows, where paths are UTF-8 text and turn into UTF-16
// only at system calls: a user folder and a project folder whose names go
// beyond ASCII.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/project/file_read.h"
#include "engine/project/project.h"
#include "engine/testing/temp_folder.h"
#include "plugin/live/live_link.h"
#include "plugin/win/testing/scoped_variable.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

TEST(LiveLinkWin, LinksAndWatchesAProjectUnderFoldersBeyondAscii) {
    orvane::testing::TempFolder temp;
    const std::string home = temp.path() + "/Zo\u00eb \u2603";
    testing::ScopedVariable appData(L"APPDATA", home + "/AppData/Roaming");
    const std::string project = home + "/Projects/M\u00ff Pr\u00f8ject";
    fs::create_directories(pathFromUtf8(project + "/assets"));
    std::ofstream(pathFromUtf8(project + "/project.json")) << "{}";

    const fs::path linkFile = pathFromUtf8(home + "/AppData/Roaming/Orvane/LiveLink/p.json");
    fs::create_directories(linkFile.parent_path());
    std::ofstream(linkFile, std::ios::binary) << Json{{"project", project}}.dump();
    ASSERT_EQ(LiveLink::linkedProject("p"), project);

    LiveLink link;
    link.watch(project);
    EXPECT_EQ(link.files().size(), 1u);
    EXPECT_FALSE(link.poll());
    const fs::path sample = pathFromUtf8(project + "/assets/\u00e9t\u00e9.wav");
    std::ofstream(sample) << "x";
    EXPECT_TRUE(link.poll());
    EXPECT_EQ(link.files().size(), 2u);
    fs::last_write_time(sample, fs::last_write_time(sample) + std::chrono::seconds(1));
    EXPECT_TRUE(link.poll());
    EXPECT_FALSE(link.poll());
}

}  // namespace
}  // namespace orvane::plugin

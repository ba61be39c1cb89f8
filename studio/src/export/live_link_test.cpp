// The live-link file: where it lies, its exact bytes, on and off.
#include "studio/src/export/live_link.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/testing/temp_folder.h"
#include "plugin/live/live_link.h"
#include "studio/src/export/product.h"
#include "studio/src/folders/testing/folder_env.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the comparisons see the file's exact bytes; a file that cannot be
// opened gives an empty string.
std::string bytes_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class LiveLinkFile : public ::testing::Test {
protected:
    // The three members are initialized in this order, and each needs the one before it: the home
    // path lies in the temporary folder, and the environment points HOME at that path.
    orvane::testing::TempFolder temp_;
    std::string home_ = temp_.path() + "/home";
    testing::FolderEnv env_{{{"HOME", home_}}};
};

TEST_F(LiveLinkFile, LiesInTheDataFolderWhereTheShellLooks) {
    EXPECT_EQ(live_link_file("com.example.synth"),
              home_ + "/.local/share/Orvane/LiveLink/com.example.synth.json");
    // XDG_DATA_HOME takes precedence over HOME and replaces the whole ".local/share" part.
    env_.set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(live_link_file("com.example.synth"), "/data/Orvane/LiveLink/com.example.synth.json");
    env_.set("XDG_DATA_HOME", nullptr);
    // With neither variable set no data folder is known, and the path becomes relative.
    env_.set("HOME", nullptr);
    EXPECT_EQ(live_link_file("com.example.synth"), "Orvane/LiveLink/com.example.synth.json");
}

// Writes with the studio's code and reads with the plug-in's, so a change of folder or format on
// one side alone fails here.
TEST_F(LiveLinkFile, TheShellReadsWhatTheStudioWrites) {
    // The first round uses the default data folder, the second one set by XDG_DATA_HOME. The cast
    // gives both elements one type, which the braced list needs.
    for (const char* data : {static_cast<const char*>(nullptr), "/xdg-data"}) {
        const std::string base = data ? temp_.path() + data : home_ + "/.local/share";
        if (data) env_.set("XDG_DATA_HOME", base.c_str());
        // The quotes must be escaped on writing and undone on reading for the two paths to match.
        const fs::path project = temp_.path() + "/My \"Project\"";
        fs::create_directories(project);
        ASSERT_EQ(set_live_link("com.example.synth", project), std::nullopt);
        EXPECT_EQ(live_link_file("com.example.synth"),
                  base + "/Orvane/LiveLink/com.example.synth.json");
        EXPECT_EQ(orvane::plugin::LiveLink::linkedProject("com.example.synth"), project.string());
        ASSERT_EQ(set_live_link("com.example.synth", std::nullopt), std::nullopt);
        EXPECT_EQ(orvane::plugin::LiveLink::linkedProject("com.example.synth"), "");
    }
}

TEST_F(LiveLinkFile, ExactBytes) {
    // Quotes, backslashes and control characters are escaped, "é" stays as it is, and the lone
    // byte 0xff becomes the three bytes of U+FFFD. None of these folders has to exist, since
    // writing a link does not look at the folder.
    const std::pair<std::string, std::string> cases[] = {
        {"/p/a\"b", "{\n  \"project\": \"/p/a\\\"b\"\n}"},
        {"/p/back\\slash/Café", "{\n  \"project\": \"/p/back\\\\slash/Café\"\n}"},
        {"/p/tab\there", "{\n  \"project\": \"/p/tab\\there\"\n}"},
        {"/p/\x01", "{\n  \"project\": \"/p/\\u0001\"\n}"},
        {"/p/\xff"
         "x",
         "{\n  \"project\": \"/p/\xEF\xBF\xBD"
         "x\"\n}"},
    };
    for (const auto& [folder, text] : cases) {
        ASSERT_EQ(set_live_link("com.example.synth", fs::path(folder)), std::nullopt);
        EXPECT_EQ(bytes_of(live_link_file("com.example.synth")), text) << folder;
    }
}

TEST_F(LiveLinkFile, OnOffAndSharedIds) {
    const fs::path file = live_link_file("com.example.synth");
    // Switching off is idempotent: a file that is not there is no error.
    EXPECT_EQ(set_live_link("com.example.synth", std::nullopt), std::nullopt) << "off with no file";
    ASSERT_EQ(set_live_link("com.example.synth", fs::path("/p/one")), std::nullopt);
    const std::string once = bytes_of(file);
    ASSERT_EQ(set_live_link("com.example.synth", fs::path("/p/one")), std::nullopt);
    EXPECT_EQ(bytes_of(file), once) << "on twice, the same bytes";

    ASSERT_EQ(set_live_link("com.example.synth", fs::path("/p/two")), std::nullopt);
    EXPECT_EQ(bytes_of(file), "{\n  \"project\": \"/p/two\"\n}")
        << "the last folder switched on wins";
    // The first entry is the link file and the count below is one, so together they rule out
    // leftovers.
    EXPECT_EQ(fs::directory_iterator(file.parent_path())->path(), file) << "no temporary file left";
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
    EXPECT_EQ(set_live_link("com.example.synth", std::nullopt), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
}

// A rename gives the name to a new file and leaves the old one to whoever has it open; truncating
// in place would change what the reader sees.
TEST_F(LiveLinkFile, IsReplacedNotRewrittenInPlace) {
    ASSERT_EQ(set_live_link("com.example.synth", fs::path("/p/one")), std::nullopt);
    // A reader holding the old file keeps seeing it whole.
    std::ifstream reader(live_link_file("com.example.synth"), std::ios::binary);
    // The reader is opened before this switch but read only after it, so its text shows which file
    // it holds.
    ASSERT_EQ(set_live_link("com.example.synth", fs::path("/p/other")), std::nullopt);
    std::stringstream seen;
    seen << reader.rdbuf();
    EXPECT_EQ(seen.str(), "{\n  \"project\": \"/p/one\"\n}");
}

TEST_F(LiveLinkFile, Errors) {
    fs::create_directories(home_ + "/.local/share");
    // The stream closes at the end of the statement and leaves an empty regular file named
    // "Orvane", so create_directories() cannot make "LiveLink" below it.
    std::ofstream(home_ + "/.local/share/Orvane");  // a file where the folder goes
    EXPECT_EQ(set_live_link("com.example.synth", fs::path("/p")), "Not a directory (os error 20)");
    // Removing fails for the same reason, but its result is not looked at, so switching off still
    // succeeds.
    EXPECT_EQ(set_live_link("com.example.synth", std::nullopt), std::nullopt);
    // Joined to the folder, this id would name a file one level above "LiveLink".
    EXPECT_EQ(set_live_link("../x", fs::path("/p")), kBadId);
    EXPECT_EQ(set_live_link("../x", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace orvane_studio::export_

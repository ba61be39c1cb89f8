/*
 * Checks userFolder against the XDG variables, the defaults below the home folder and the music
 * entry of user-dirs.dirs. The table test builds one Environment per case, so a lookup sees just
 * the variables its row names. The second test points HOME at a temporary folder and rewrites the
 * settings file between lookups, which also requires userFolder to notice the new text on the next
 * call.
 */
#include "plugin/linux/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"

namespace orvane::plugin {
namespace {

// Sets the XDG variables of one case; all others are unset.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values) {
        // Unsetting comes first, because a variable from the developer's own session, such as
        // TMPDIR, would otherwise decide the result of a "default" case.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_CONFIG_HOME", "TMPDIR"})
            env_.set(name, nullptr);
        for (const auto& [name, value] : values)
            if (value) env_.set(name, value->c_str());
    }

private:
    testing::ScopedEnv env_;
};

TEST(UserFolders, FollowTheXdgRules) {
    struct Case {
        const char* why;
        std::map<std::string, std::optional<std::string>> env;
        UserFolder which;
        std::string want;
    };
    // An empty want means that there is no such folder. Relative values count as unset, and a
    // trailing slash on HOME must not be doubled in the result.
    const Case cases[] = {
        {"data default", {{"HOME", "/h"}}, UserFolder::Data, "/h/.local/share"},
        {"data variable", {{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}}, UserFolder::Data, "/d"},
        {"relative variable ignored",
         {{"HOME", "/h"}, {"XDG_DATA_HOME", "d"}},
         UserFolder::Data,
         "/h/.local/share"},
        {"cache default", {{"HOME", "/h/"}}, UserFolder::Cache, "/h/.cache"},
        {"cache variable", {{"HOME", "/h"}, {"XDG_CACHE_HOME", "/c"}}, UserFolder::Cache, "/c"},
        {"logs default", {{"HOME", "/h"}}, UserFolder::Logs, "/h/.local/state"},
        {"logs variable", {{"XDG_STATE_HOME", "/s"}}, UserFolder::Logs, "/s"},
        {"music default", {{"HOME", "/h"}}, UserFolder::Music, "/h/Music"},
        {"temp default", {}, UserFolder::Temp, "/tmp"},
        {"temp variable", {{"TMPDIR", "/t"}}, UserFolder::Temp, "/t"},
        {"relative temp ignored", {{"TMPDIR", "t"}}, UserFolder::Temp, "/tmp"},
        {"no home: no data folder", {}, UserFolder::Data, ""},
        {"relative home counts as none", {{"HOME", "h"}}, UserFolder::Cache, ""},
        {"no home: no music folder", {}, UserFolder::Music, ""},
    };
    for (const Case& c : cases) {
        Environment env(c.env);
        EXPECT_EQ(userFolder(c.which), c.want) << c.why;
    }
}

TEST(UserFolders, MusicComesFromTheUserDirsFile) {
    orvane::testing::TempFolder temp;
    const std::string home = temp.path();
    // The temporary stream truncates the file and closes it at the end of the statement, so each
    // text fully replaces the last one before the next lookup.
    auto write = [&](const std::string& text) {
        std::filesystem::create_directories(home + "/.config");
        std::ofstream(home + "/.config/user-dirs.dirs") << text;
    };
    Environment env({{"HOME", home}});
    write("# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_EQ(userFolder(UserFolder::Music), home + "/Musik");
    write("XDG_MUSIC_DIR=\"/srv/music\"\n");
    EXPECT_EQ(userFolder(UserFolder::Music), "/srv/music");
    write("XDG_MUSIC_DIR=\"$HOME/\"\n");  // the home folder itself means "not set"
    EXPECT_EQ(userFolder(UserFolder::Music), home + "/Music");
    write("XDG_MUSIC_DIR=\"relative\"\n");
    EXPECT_EQ(userFolder(UserFolder::Music), home + "/Music");
}

}  // namespace
}  // namespace orvane::plugin

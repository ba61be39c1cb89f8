// The plug-in log's bounds: long lines are cut at a character boundary, and a
// full log moves aside instead of growing without end.
#include "plugin/product/log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/project/utf8_text.h"
#include "engine/testing/temp_folder.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

class LogTest : public ::testing::Test {
protected:
    LogTest() { env.set("XDG_DATA_HOME", temp.path().c_str()); }
    fs::path logFile() const { return fs::path(temp.path()) / "Orvane/Logs/plugin.log"; }

    orvane::testing::TempFolder temp;
    testing::ScopedEnv env;
};

TEST_F(LogTest, ALongLineIsCutAtACharacterBoundary) {
    logLine(std::string(1 << 20, 'a'));
    // Two-byte letters from an odd offset: a cut by bytes would split one.
    std::string letters = "x";
    for (int i = 0; i < 4000; ++i) letters += "\xC3\xA9";  // é
    logLine(letters);
    const std::string text = testing::readText(logFile());
    const size_t firstEnd = text.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_LE(firstEnd, kMaxLogLineBytes + 3);
    const std::string second = text.substr(firstEnd + 1);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), '\n');
    EXPECT_LE(second.size(), kMaxLogLineBytes + 4);
    EXPECT_TRUE(isValidUtf8(second));
    EXPECT_EQ(second.substr(second.size() - 4), "…\n");
    // Short lines stay whole.
    logLine("short");
    EXPECT_EQ(testing::readText(logFile()).substr(text.size()), "short\n");
}

TEST_F(LogTest, AFullLogMovesAsideAndANewOneBegins) {
    const std::string line(900, 'a');
    const size_t lines = kMaxLogFileBytes / (line.size() + 1) + 10;
    for (size_t i = 0; i < lines; ++i) logLine(line);
    logLine("last");
    fs::path old = logFile();
    old += ".1";
    ASSERT_TRUE(fs::exists(old));
    EXPECT_LE(fs::file_size(logFile()), kMaxLogFileBytes);
    EXPECT_LE(fs::file_size(old), kMaxLogFileBytes);
    const std::string now = testing::readText(logFile());
    EXPECT_EQ(now.substr(now.size() - 5), "last\n");
    // Many more lines: still two files of at most the limit.
    for (size_t i = 0; i < 2 * lines; ++i) logLine(line);
    EXPECT_LE(fs::file_size(logFile()), kMaxLogFileBytes);
    EXPECT_LE(fs::file_size(old), kMaxLogFileBytes);
}

}  // namespace
}  // namespace orvane::plugin

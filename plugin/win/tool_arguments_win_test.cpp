// The command-line tools under wine with a project folder and outputs named
// "Café Zoë 音": the arguments reach them as the user typed them.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "engine/project/file_read.h"
#include "engine/testing/run_program.h"
#include "engine/testing/temp_folder.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

const std::string kName = "Caf\u00e9 Zo\u00eb \u97f3";

std::wstring quoted(const std::string& utf8) {
    return L"\"" + pathFromUtf8(utf8).wstring() + L"\"";
}

TEST(ToolArguments, EveryToolTakesANonAsciiFolderAndOutput) {
    orvane::testing::TempFolder temp;
    // The payload cache and the log of the loaded plug-in stay in the test's folder.
    SetEnvironmentVariableW(L"LOCALAPPDATA", pathFromUtf8(temp.file("local")).c_str());
    SetEnvironmentVariableW(L"APPDATA", pathFromUtf8(temp.file("roaming")).c_str());
    const std::string project = temp.file(kName);
    fs::copy(pathFromUtf8(ORVANE_EXAMPLES_DIR "/effect"), pathFromUtf8(project),
             fs::copy_options::recursive);

    const std::string clap = temp.file(kName + ".clap");
    EXPECT_EQ(
        orvane::testing::runProgram(quoted(ORVANE_MAKE_CLAP_EXE) + L" " + quoted(ORVANE_WIN_SHELL) +
                                    L" " + quoted(project) + L" " + quoted(clap)),
        0);
    EXPECT_TRUE(fs::is_regular_file(pathFromUtf8(clap)));

    EXPECT_EQ(orvane::testing::runProgram(quoted(ORVANE_CLAP_HOST_EXE) + L" " + quoted(clap)), 0);

    const std::string png = temp.file(kName + ".png");
    EXPECT_EQ(orvane::testing::runProgram(quoted(ORVANE_SNAPSHOT_EXE) + L" " + quoted(project) +
                                          L" -o " + quoted(png)),
              0);
    std::error_code error;
    EXPECT_GT(fs::file_size(pathFromUtf8(png), error), 1000u) << error.message();

    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    SetEnvironmentVariableW(L"APPDATA", nullptr);
}

}  // namespace
}  // namespace orvane::plugin

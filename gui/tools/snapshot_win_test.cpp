// orvane-snapshot.exe under wine draws the examples as the Linux orvane-snapshot does.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/testing/run_program.h"
#include "engine/testing/temp_folder.h"
#include "gui/testing/picture_agreement.h"
#include "gui/tools/png_file.h"

namespace orvane::gui {
namespace {

// Runs the program with the arguments and waits; its exit code, or -1 when it did not start.
int run(const std::string& commandLine) {
    return orvane::testing::runProgram(std::wstring(commandLine.begin(), commandLine.end()));
}

TEST(WindowsSnapshot, DrawsTheExampleEffectAsLinuxDoes) {
    orvane::testing::TempFolder folder;
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(scale);
        const std::string out = folder.file(std::string("effect@") + scale + ".png");
        ASSERT_EQ(run(std::string("\"") + ORVANE_SNAPSHOT_EXE + "\" \"" + ORVANE_EXAMPLES_DIR +
                      "/effect\" -o \"" + out + "\" --scale " + scale),
                  0);
        int w = 0, h = 0, rw = 0, rh = 0;
        const std::vector<uint32_t> ours = readRgbaPng(out, w, h);
        const std::vector<uint32_t> reference =
            readRgbaPng(std::string(ORVANE_HOST_SNAPSHOTS) + "/effect@" + scale + ".png", rw, rh);
        ASSERT_EQ(w, rw);
        ASSERT_EQ(h, rh);
        EXPECT_GE(testing::agreement(testing::rgbWords(ours), testing::rgbWords(reference), 8),
                  0.99);
    }
}

}  // namespace
}  // namespace orvane::gui

// The Windows export with the cross-built CLAP shell: the Timbre template
// exported, unzipped as a user would, and the CLAP loaded under wine by the
// Windows test host.
#include <gtest/gtest.h>

#include "engine/packs/packs.h"
#include "studio/src/export/windows/export_testing.h"

namespace orvane_studio::export_ {
namespace {

using namespace testing;

TEST(WindowsExportEndToEnd, TheExportedClapLoadsAndProcessesUnderWine) {
    const fs::path built(ORVANE_SHELL_WIN_DIR);
    ASSERT_EQ(windows_abi_tag(built), orvane::packAbi()) << "abi.txt holds the engine's tag";

    WindowsExportHome home;
    // The real CLAP shell and tag; a fixture VST3 bundle, since the VST3
    // shell needs the wrapper kit this build does not have.
    fs::remove(home.shells / "OrvaneShell-clap.clap");
    fs::copy_file(built / "OrvaneShell-clap.clap", home.shells / "OrvaneShell-clap.clap");
    fs::copy_file(built / "abi.txt", home.shells / "abi.txt", fs::copy_options::overwrite_existing);
    const fs::path project = home.projects / "Timbre";
    fs::create_directories(home.projects);
    fs::copy(fs::path(ORVANE_TEMPLATES_DIR) / "timbre", project, fs::copy_options::recursive);

    const fs::path zip = fs::path(home.temp.path()) / "Timbre.zip";
    const auto result = export_windows(project, home.shells, zip,
                                       stage_windows_packs(windows_abi_tag(home.shells), {}));
    ASSERT_TRUE(result.ok()) << result.error();

    const fs::path unzipped = fs::path(home.temp.path()) / "unzipped";
    const auto unzip = account::run_tool(
        "/usr/bin/python3",
        {"-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
         zip.string(), unzipped.string()},
        "");
    ASSERT_TRUE(unzip && unzip->status == 0);
    const fs::path clap = unzipped / "Timbre (Windows)/Timbre.clap";
    ASSERT_TRUE(fs::exists(clap));

    const auto host = account::run_tool(
        ORVANE_WINE_SH, {"run", ORVANE_WINE_PREFIX, ORVANE_WIN_CLAP_HOST, clap.string()}, "");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->status, 0) << host->output;
    EXPECT_EQ(host->output.rfind("Timbre 0.1.0 by Orvane Examples (com.orvane.template.timbre)", 0),
              0u)
        << host->output;
    EXPECT_NE(host->output.find("one second processed: peak"), std::string::npos) << host->output;
}

}  // namespace
}  // namespace orvane_studio::export_

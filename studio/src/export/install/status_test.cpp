// The install status, and the Linux CLAP install: one file in ~/.clap, the
// shell followed by the project and its Info.plist as the payload.
#include "studio/src/export/install/status.h"

#include <gtest/gtest.h>

#include "plugin/payload/payload_format.h"
#include "studio/src/export/install/install.h"
#include "studio/src/export/install/install_testing.h"
#include "studio/src/export/install/plist.h"
#include "studio/src/export/live_link.h"
#include "studio/src/export/product.h"

namespace orvane_studio::export_ {
namespace {

using namespace testing;

const fs::path kLinuxShells = fs::path(ORVANE_DEVELOPMENT_RESOURCES) / "shell";

// The machine's own target (~/.clap, no tools) with the built Linux shell.
class LinuxClap : public ::testing::Test, public InstallHome {
protected:
    // Copies the built shell into the test's own folder, so that a test can change it without
    // touching the build's resources. The member initializers below run before this body, so
    // linux_shells is already set here.
    LinuxClap() {
        target = this_machine();
        fs::create_directories(linux_shells);
        fs::copy_file(kLinuxShells / "OrvaneShell-linux.clap",
                      linux_shells / "OrvaneShell-linux.clap");
    }
    StatusResult run(const std::vector<Format>& formats, bool live) {
        return install(project, linux_shells, formats, live, target);
    }
    fs::path clap_dir() const { return home / ".clap"; }

    fs::path linux_shells = fs::path(temp.path()) / "linux-shell";
    fs::path project = make_project("Bass", project_json("com.orvane.user.bass", "Bass"));
};

// Follows one install from the project folder to the payload: the status text, the file's mode,
// the shell at the front, the packed entries and the plist.
TEST_F(LinuxClap, InstallsOneFileAndAnswersACompactStatus) {
    // One file that belongs in the payload and one that must be left out of it.
    write_file(project / "assets/knob.svg", "<svg/>");
    write_file(project / "notes.tmp", "x");
    StatusResult result = run({Format::clap}, true);
    ASSERT_TRUE(result.ok()) << result.error;
    const fs::path file = clap_dir() / "Bass.clap";
    // The path is spliced in without JSON escaping, so the expectation holds only while the
    // temporary folder's path has no quote or backslash.
    EXPECT_EQ(result.status.to_json(),
              R"({"installed":[["clap",")" + file.string() +
                  R"("]],"liveLink":true,"installedName":"Bass","installedVendor":"Me",)"
                  R"("installedVersion":"1.0.0","engineOutdated":false})");
    EXPECT_EQ(mode_of(file), 0755u);
    const std::string bytes = bytes_of(file);
    const std::string shell = bytes_of(linux_shells / "OrvaneShell-linux.clap");
    EXPECT_EQ(bytes.compare(0, shell.size(), shell), 0) << "the shell's bytes come first";
    EXPECT_EQ(orvane::plugin::readPayloadEntry(file, "project.json"),
              bytes_of(project / "project.json"));
    EXPECT_EQ(orvane::plugin::readPayloadEntry(file, "assets/knob.svg"), "<svg/>");
    EXPECT_EQ(orvane::plugin::readPayloadEntry(file, "notes.tmp"), std::nullopt);
    // The identifier is the product id plus the format's extension, the same text installed()
    // looks for.
    EXPECT_EQ(plist_string(file, "CFBundleIdentifier"), "com.orvane.user.bass.clap");
    EXPECT_EQ(std::distance(fs::directory_iterator(clap_dir()), fs::directory_iterator()), 1)
        << "no temporary file is left";

    // Installing again replaces the payload rather than adding one.
    ASSERT_TRUE(run({Format::clap}, false).ok());
    // The second run has the live link off and still gives identical bytes, so the link's state is
    // not part of the plug-in.
    EXPECT_EQ(bytes_of(file), bytes);
}

// The shell folder holds only the CLAP shell, so AU and VST3 must fail before anything is created
// in the home folder.
TEST_F(LinuxClap, FormatsWithoutAShellMakeNoFolder) {
    for (Format format : {Format::au, Format::vst3}) {
        EXPECT_EQ(run({format}, false).error, "the " + std::string(format.extension()) +
                                                  " shell is missing from Orvane Studio");
        EXPECT_FALSE(fs::exists(target.install_dir(format))) << format.name();
    }
    // Catches a parent folder left behind even where the format's own folder was not made.
    EXPECT_FALSE(fs::exists(home / "Library"));
}

// Fills the install folder with entries that share the extension but are not this product's. The
// install must keep clear of the taken name, and the scan must get past each of them without
// failing.
TEST_F(LinuxClap, ForeignFilesAreReadOnlyAsFarAsTheirTrailer) {
    // Another maker's plug-in of the same stem, with a payload of its own.
    write_file(
        clap_dir() / "Bass.clap",
        "\x7f"
        "ELF" +
            orvane::plugin::encodePayload(
                {{".orvane/Info.plist", "<key>CFBundleIdentifier</key><string>x.clap</string>"}}));
    // A trailer that claims more than the file holds, and a file too short for one.
    std::string claims(8, '\xff');
    write_file(clap_dir() / "Liar.clap",
               "\x7f"
               "ELF" +
                   claims + "ORVANEPK");
    write_file(clap_dir() / "Tiny.clap", "x");
    // installed() does not ask whether an entry is a file or a folder, so a folder with the
    // extension also reaches the plist lookup.
    fs::create_directories(clap_dir() / "Folder.clap");
    StatusResult result = run({Format::clap}, false);
    ASSERT_TRUE(result.ok()) << result.error;
    // The one match is under the second name: "Bass.clap" is taken by a plug-in whose identifier
    // is "x.clap", not "com.orvane.user.bass.clap".
    EXPECT_EQ(result.status.installed, (std::vector<std::pair<Format, fs::path>>{
                                           {Format::clap, clap_dir() / "Bass (Orvane).clap"}}));
}

// Covers the three outcomes of the engine comparison in status(): a different build, no build
// noted in the plug-in, and no build known for the shell.
TEST_F(LinuxClap, AChangedShellOrAMissingEngineBuildIsOutdated) {
    ASSERT_TRUE(run({Format::clap}, false).ok());
    // Appending to the shell changes its build while the installed plug-in keeps the old one;
    // installing again brings the two back together.
    write_file(linux_shells / "OrvaneShell-linux.clap",
               bytes_of(linux_shells / "OrvaneShell-linux.clap") + "changed");
    EXPECT_TRUE(status(project, linux_shells, target).status.engine_outdated);
    ASSERT_TRUE(run({Format::clap}, false).ok());
    EXPECT_FALSE(status(project, linux_shells, target).status.engine_outdated);

    // A bundle whose Info.plist lacks OrvaneEngine, beside fixture shells.
    InstallTarget mac = target;
    // Only the folder lookup is swapped, so this part installs into the macOS layout while running
    // on Linux.
    mac.install_dir = mac_install_dirs(home);
    ASSERT_TRUE(install(project, shells, {Format::vst3}, false, mac).ok());
    const fs::path plist = mac.install_dir(Format::vst3) / "Bass.vst3/Contents/Info.plist";
    std::string text = bytes_of(plist);
    // Erases from the key to the end of the text, closing tags included, which is why the next
    // line writes them back. Should the key not be found, erase() throws and the test fails here.
    text.erase(text.find("    <key>OrvaneEngine</key>"));
    write_file(plist, text + "  </dict>\n</plist>\n");
    EXPECT_TRUE(status(project, shells, mac).status.engine_outdated);
    // A format whose shell has no engine build is not compared.
    fs::remove_all(shells / "OrvaneShell-mac.vst3/Contents/MacOS");
    // The folder is there but empty. The installed bundle still lacks its OrvaneEngine key, so the
    // answer turns to false only because the format is skipped.
    fs::create_directories(shells / "OrvaneShell-mac.vst3/Contents/MacOS");
    EXPECT_FALSE(status(project, shells, mac).status.engine_outdated);
}

// Pins down that the comparison works on text: separators and inner "." parts vanish, but letter
// case, ".." and a leading "." count.
TEST(SameFolder, ComparesComponents) {
    // "/p/Bass/.." splits into "/", "p", "Bass", ".." and so differs from "/p/Bass" by one part;
    // "p/Bass" lacks the leading "/" part.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/p/Bass", "/p/Bass/", true}, {"/p/Bass", "/p/./Bass", true},
        {"/p/Bass", "/p//Bass", true}, {"/p/Bass", "/p/Bass/.", true},
        {"./p", "./p/", true},         {"./p", "p", false},
        {"/p/Bass", "/p/bass", false}, {"/p/Bass", "/p/Bass/..", false},
        {"/p/Bass", "p/Bass", false},  {"/p/Bass", "/p/Other/../Bass", false},
    };
    for (const auto& [a, b, same] : cases) EXPECT_EQ(same_folder(a, b), same) << a << " " << b;
}

// The link file keeps the path as it was written, so the match rests on same_folder() and not on
// equal strings.
TEST_F(LinuxClap, TheLinkIsReportedForTheProjectHoweverItsPathIsWritten) {
    const std::string dir = project.string();
    for (const std::string& written :
         {dir, dir + "/", project.parent_path().string() + "/./Bass"}) {
        StatusResult on = live_link(written, linux_shells, true, target);
        ASSERT_TRUE(on.ok()) << on.error;
        EXPECT_TRUE(on.status.live_link) << written;
        // Asks with the plain path while the file holds the other spelling, such as one with a
        // trailing slash.
        EXPECT_TRUE(status(project, linux_shells, target).status.live_link) << written;
    }
    StatusResult off = live_link(project, linux_shells, false, target);
    ASSERT_TRUE(off.ok());
    EXPECT_FALSE(off.status.live_link);
    // Off again, with no file: still the status.
    StatusResult again = live_link(project, linux_shells, false, target);
    ASSERT_TRUE(again.ok()) << again.error;
    // With nothing installed there is no first plug-in to read, so the three texts are null rather
    // than empty strings.
    EXPECT_EQ(again.status.to_json(),
              R"({"installed":[],"liveLink":false,"installedName":null,)"
              R"("installedVendor":null,"installedVersion":null,"engineOutdated":false})");
}

// The id names the link file, so without one each call must stop at reading the product, before it
// touches a link.
TEST_F(LinuxClap, AProjectWithoutAnIdentityLeavesTheLinkAsItWas) {
    ASSERT_TRUE(live_link(project, linux_shells, true, target).ok());
    const std::string link = bytes_of(live_link_file("com.orvane.user.bass"));
    // Takes the id away after the link was switched on, which leaves a file the project can no
    // longer name.
    write_file(project / "project.json", project_json("", "Bass"));
    EXPECT_EQ(status(project, linux_shells, target).error, kNoIdentity);
    EXPECT_EQ(live_link(project, linux_shells, false, target).error, kNoIdentity);
    EXPECT_EQ(live_link(project, linux_shells, true, target).error, kNoIdentity);
    EXPECT_EQ(uninstall(project, linux_shells, target).error, kNoIdentity);
    // Compares the file itself, since status() can no longer answer for this project.
    EXPECT_EQ(bytes_of(live_link_file("com.orvane.user.bass")), link);
}

}  // namespace
}  // namespace orvane_studio::export_

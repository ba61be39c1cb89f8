// The install of fixture shell bundles in a temporary HOME with the macOS
// folder map and recording scripts in place of codesign and killall: what a
// bundle holds, free names, which bundles are this product's, removal,
// failures and the lock that keeps two installs of a product apart.
#include "studio/src/export/install/install.h"

#include <gtest/gtest.h>

#include <thread>

#include "studio/src/export/install/install_testing.h"
#include "studio/src/export/install/plist.h"
#include "studio/src/export/live_link.h"
#include "studio/src/export/product.h"
#include "studio/src/export/shells.h"

namespace orvane_studio::export_ {
namespace {

using namespace testing;

// A bundle's identifier is this id plus a dot and the format's extension, such as
// com.orvane.user.bass.vst3, so a project.json with another id is another product even when the
// name stays the same.
const std::string kId = "com.orvane.user.bass";

// GoogleTest builds a new object of this class for each test, so a test starts with its own HOME,
// shells, project and tool log and may change target or the shells without touching the next test.
// InstallHome is a base class, so its folders and scripts exist before the project member below
// calls make_project.
class Install : public ::testing::Test, public InstallHome {
protected:
    void SetUp() override {
        // This asset must reach the bundle; the five entries written after it must not, which the
        // first test checks.
        write_file(project / "assets/knob.svg", "<svg/>");
        write_file(project / ".DS_Store", "x");
        write_file(project / "a.tmp", "x");
        write_file(project / ".git/config", "x");
        write_file(project / "assets/.hidden/x", "x");
        write_file(project / "packs/foreign.so", "x");
    }

    // Passes the fixture's target, so a script that a test puts into target.codesign beforehand is
    // the one that signs here.
    StatusResult run(const std::vector<Format>& formats, bool live = false) {
        return install(project, shells, formats, live, target);
    }
    // Queries status anew instead of reusing an install's result, so a test can check that a later
    // call finds the same bundles.
    std::vector<std::pair<Format, fs::path>> listed() {
        StatusResult result = status(project, shells, target);
        EXPECT_TRUE(result.ok()) << result.error;
        return result.status.installed;
    }
    fs::path at(Format format, const std::string& name) const { return folder(format) / name; }
    // Sorted because a directory iterator gives its entries in no particular order. The iterator
    // throws when the folder does not exist, so this suits only formats whose folder has been
    // made.
    std::vector<std::string> names_in(Format format) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder(format)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A bundle of another maker at `name`.
    void foreign(Format format, const std::string& name) {
        // The identifier does not start with this project's id, which is what makes the bundle
        // another maker's; there is no executable, as only the plist matters here.
        write_file(at(format, name) / "Contents/Info.plist",
                   "<key>CFBundleIdentifier</key><string>com.other.thing</string>");
    }

    fs::path project = make_project("Bass", project_json(kId, "Bass"));
    const std::string token = class_name_token(kId);
};

TEST_F(Install, EachFormatIsTheShellMadeIntoTheProduct) {
    StatusResult result = run({Format::au, Format::vst3, Format::clap});
    ASSERT_TRUE(result.ok()) << result.error;
    std::string patched = kShellBytes;
    patch_marker(patched, token);
    // The fixture's only q letters are in its two markers, so a count of zero shows that both were
    // overwritten to their last byte, and the search for "middle" shows that a token stands in
    // each place.
    EXPECT_EQ(patched.find("qzqz"), std::string::npos);
    EXPECT_EQ(std::count(patched.begin(), patched.end(), 'q'), 0);
    ASSERT_NE(patched.find(token + " middle " + token), std::string::npos);

    std::vector<std::string> expected_log;
    for (Format format : kFormats) {
        SCOPED_TRACE(std::string(format.name()));
        const fs::path bundle = at(format, "Bass." + std::string(format.extension()));
        const fs::path exe = bundle / "Contents/MacOS/Bass";
        EXPECT_EQ(bytes_of(exe), patched);
        EXPECT_EQ(mode_of(exe), 0755u);
        // Exactly one file: the shell's own executable, named after the shell, must have been
        // renamed to the product's name and not copied beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(bundle / "Contents/MacOS"),
                                fs::directory_iterator()),
                  1);
        EXPECT_EQ(bytes_of(bundle / "Contents/Resources/project.json"),
                  bytes_of(project / "project.json"));
        EXPECT_EQ(bytes_of(bundle / "Contents/Resources/assets/knob.svg"), "<svg/>");
        // shell.txt comes from the shell's own Resources, the others from the project, so this
        // covers both sources that could leak into the bundle.
        for (const char* left_out :
             {"shell.txt", ".DS_Store", "a.tmp", ".git", "assets/.hidden", "packs"})
            EXPECT_FALSE(fs::exists(bundle / "Contents/Resources" / left_out)) << left_out;
        // The recording codesign writes no signature, so a folder found here could only be the
        // shell's old one, copied along.
        EXPECT_FALSE(fs::exists(bundle / "Contents/_CodeSignature"));
        // symlink_status looks at the link itself. Plain exists follows it and would also report a
        // dangling link as absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(bundle / "Contents/link")));
        EXPECT_EQ(bytes_of(bundle / "Contents/PkgInfo"), "BNDL????");
        EXPECT_EQ(plist_string(bundle, "CFBundleIdentifier"),
                  kId + "." + std::string(format.extension()));
        EXPECT_EQ(plist_string(bundle, "OrvaneEngine"), engine_build(shells, format));
        EXPECT_EQ(names_in(format), std::vector<std::string>{bundle.filename().string()})
            << "no temporary bundle is left";
        // Signing is expected on the hidden temporary bundle in the format's own folder, while the
        // check above finds only the final name. So a bundle is signed first and takes its visible
        // name afterwards.
        expected_log.push_back(
            "codesign --force --sign - --timestamp=none " +
            (folder(format) / (".orvane-" + token + "." + std::string(format.extension())))
                .string());
    }
    // One refresh after all the formats, not one for each, and last in the log.
    expected_log.push_back("killall -9 AudioComponentRegistrar");
    EXPECT_EQ(log_lines(), expected_log);
    EXPECT_EQ(result.status.installed.size(), 3u);
    EXPECT_FALSE(result.status.engine_outdated);
}

TEST_F(Install, AForeignBundleOfTheSameStemGetsANameBeside) {
    foreign(Format::vst3, "Bass.vst3");
    ASSERT_TRUE(run({Format::au, Format::vst3}).ok());
    // back() is the VST3 entry, since the AU one is listed before it.
    EXPECT_EQ(listed().back().second, at(Format::vst3, "Bass (Orvane).vst3"));
    ASSERT_TRUE(run({Format::au, Format::vst3}).ok());
    // The second install must recognise its own bundle under the name beside and reuse it, not
    // count it as taken and move on to "Bass (Orvane 2).vst3".
    EXPECT_EQ(listed().back().second, at(Format::vst3, "Bass (Orvane).vst3")) << "again";
    EXPECT_EQ(names_in(Format::vst3),
              (std::vector<std::string>{"Bass (Orvane).vst3", "Bass.vst3"}));

    // Removal takes only this product's bundle. The foreign Bass.vst3 stays, so once the first
    // name beside is foreign too, the next free one is "(Orvane 2)".
    ASSERT_TRUE(uninstall(project, shells, target).ok());
    foreign(Format::vst3, "Bass (Orvane).vst3");
    ASSERT_TRUE(run({Format::vst3}).ok());
    EXPECT_EQ(listed(), (std::vector<std::pair<Format, fs::path>>{
                            {Format::vst3, at(Format::vst3, "Bass (Orvane 2).vst3")}}));
}

TEST_F(Install, UnchosenFormatsAreRemoved) {
    ASSERT_TRUE(run({Format::au, Format::vst3, Format::clap}).ok());
    StatusResult only_vst3 = run({Format::vst3});
    ASSERT_TRUE(only_vst3.ok());
    EXPECT_EQ(
        only_vst3.status.installed,
        (std::vector<std::pair<Format, fs::path>>{{Format::vst3, at(Format::vst3, "Bass.vst3")}}));
    EXPECT_TRUE(names_in(Format::au).empty());
    EXPECT_TRUE(names_in(Format::clap).empty());
    const std::vector<std::string> lines = log_lines();
    // Two refreshes: the first install added an AU bundle and the second removed it, and the
    // registry has to learn of both.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "killall -9 AudioComponentRegistrar"), 2);

    // None chosen: everything goes, and the link is still set as asked.
    StatusResult none = run({}, true);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.status.installed.empty());
    EXPECT_TRUE(none.status.live_link);
    EXPECT_TRUE(fs::exists(live_link_file(kId)));
    // The link follows the flag of the latest install: the run above set it, and this one with
    // false deletes its file.
    EXPECT_FALSE(run({}, false).status.live_link);
    EXPECT_FALSE(fs::exists(live_link_file(kId)));
}

TEST_F(Install, EachProductOfOneStemSeesOnlyItsOwn) {
    // Same name and so the same bundle stem, but another id: the two products compete for
    // Bass.vst3 and only the identifier tells them apart.
    const fs::path other = make_project("Other Bass", project_json("com.other.bass", "Bass"));
    ASSERT_TRUE(run({Format::vst3}).ok());
    StatusResult second = install(other, shells, {Format::vst3}, false, target);
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_EQ(second.status.installed,
              (std::vector<std::pair<Format, fs::path>>{
                  {Format::vst3, at(Format::vst3, "Bass (Orvane).vst3")}}));
    EXPECT_EQ(
        listed(),
        (std::vector<std::pair<Format, fs::path>>{{Format::vst3, at(Format::vst3, "Bass.vst3")}}));
}

TEST_F(Install, AnAuShellWithoutTheMarkerLeavesTheOldInstall) {
    ASSERT_TRUE(run({Format::au}).ok());
    const std::string old = bytes_of(at(Format::au, "Bass.component/Contents/MacOS/Bass"));
    // Replaces the AU shell with one that holds no marker, after a good install, so the next run
    // has something to lose when it fails.
    make_shell("OrvaneShell.component", "\x7fSHELL without a token");
    StatusResult result = run({Format::au});
    EXPECT_EQ(result.error, "the AU shell has no class-name token; rebuild the shell");
    // The single name shows two things: the old bundle is still there and the failed attempt left
    // no temporary one.
    EXPECT_EQ(names_in(Format::au), std::vector<std::string>{"Bass.component"});
    EXPECT_EQ(bytes_of(at(Format::au, "Bass.component/Contents/MacOS/Bass")), old);
    // VST3 and CLAP need no marker.
    make_shell("OrvaneShell-mac.vst3", "\x7fSHELL without a token");
    EXPECT_TRUE(run({Format::vst3}).ok());
}

TEST_F(Install, SigningFailuresRemoveTheTemporaryBundle) {
    struct Case {
        const char* why;
        std::optional<fs::path> codesign;
        std::string error;
    };
    // The first script writes padded text to standard error and "out" to standard output; the
    // expected message holds only the former, trimmed. The second path names no file, so the tool
    // cannot be started and the system's own text is reported.
    const Case cases[] = {
        {"codesign fails",
         write_script("failing-codesign", "printf '  boom \\n' >&2; echo out; exit 1"),
         "codesign failed: boom"},
        {"no codesign", tools / "missing-codesign",
         "codesign: No such file or directory (os error 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        target.codesign = c.codesign;
        EXPECT_EQ(run({Format::vst3}).error, c.error);
        EXPECT_TRUE(names_in(Format::vst3).empty());
    }
}

TEST_F(Install, BundlesFollowTheIdNotTheName) {
    ASSERT_TRUE(run({Format::vst3}).ok());
    // A new name under the same id: the install must replace Bass.vst3 and not leave it beside
    // Bass Two.vst3.
    write_file(project / "project.json", project_json(kId, "Bass Two"));
    ASSERT_TRUE(run({Format::vst3}).ok());
    EXPECT_EQ(names_in(Format::vst3), std::vector<std::string>{"Bass Two.vst3"});
    EXPECT_EQ(listed().front().second, at(Format::vst3, "Bass Two.vst3"));

    // Now the id changes and the name stays. The bundle from the previous step belongs to the old
    // id, so it is kept as foreign and the new product gets the name beside.
    write_file(project / "project.json", project_json("com.orvane.user.bass2", "Bass Two"));
    StatusResult moved = run({Format::vst3});
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.status.installed,
              (std::vector<std::pair<Format, fs::path>>{
                  {Format::vst3, at(Format::vst3, "Bass Two (Orvane).vst3")}}));
    EXPECT_EQ(names_in(Format::vst3),
              (std::vector<std::string>{"Bass Two (Orvane).vst3", "Bass Two.vst3"}));
}

TEST_F(Install, AuCodesMustBePrintableAscii) {
    // The first letter lies outside ASCII and takes two bytes in UTF-8. Only AU uses this code, so
    // the same project still installs as VST3 and CLAP below.
    write_file(project / "project.json", project_json(kId, "Bass", "Me", "Övus"));
    EXPECT_EQ(run({Format::au}).error, kNoIdentity);
    EXPECT_FALSE(fs::exists(folder(Format::au))) << "nothing is made for a refused format";
    StatusResult others = run({Format::vst3, Format::clap});
    ASSERT_TRUE(others.ok()) << others.error;
    EXPECT_EQ(others.status.installed.size(), 2u);
}

TEST_F(Install, AFormatWithoutAShellMakesNothing) {
    fs::remove_all(shells / "OrvaneShell.component");
    EXPECT_EQ(run({Format::au}).error, "the component shell is missing from Orvane Studio");
    // The shell is looked for before any folder is made, so not even Library appears under HOME.
    EXPECT_FALSE(fs::exists(home / "Library"));
}

TEST_F(Install, InstallsOfOneProductTakeTurns) {
    // The pause between the two log lines gives a second install time to break in. Without the
    // lock the log could read start, start, end, end.
    target.codesign =
        write_script("slow-codesign", "echo start >> '" + log.string() +
                                          "'; sleep 0.2; echo end >> '" + log.string() + "'");
    // Both threads use the same target and with it the same ProductLocks, which is what makes them
    // wait for each other.
    std::thread other([&] { EXPECT_TRUE(run({Format::vst3}).ok()); });
    EXPECT_TRUE(run({Format::vst3}).ok());
    other.join();
    std::vector<std::string> signing;
    for (const std::string& line : log_lines())
        if (line == "start" || line == "end") signing.push_back(line);
    EXPECT_EQ(signing, (std::vector<std::string>{"start", "end", "start", "end"}));
    EXPECT_EQ(names_in(Format::vst3), std::vector<std::string>{"Bass.vst3"});

    std::thread removal([&] { EXPECT_TRUE(uninstall(project, shells, target).ok()); });
    StatusResult installed = run({Format::vst3});
    // Joined before the ASSERT, which returns from the test on failure; destroying a thread that
    // is still joinable would end the whole test program.
    removal.join();
    ASSERT_TRUE(installed.ok());
    // Whichever came second decided; no temporary bundle is left either way.
    EXPECT_LE(names_in(Format::vst3).size(), 1u);
    for (const std::string& name : names_in(Format::vst3)) EXPECT_EQ(name, "Bass.vst3");
}

TEST_F(Install, UninstallRemovesEveryFormatAndTheLink) {
    ASSERT_TRUE(run({Format::au, Format::vst3, Format::clap}, true).ok());
    StatusResult removed = uninstall(project, shells, target);
    ASSERT_TRUE(removed.ok());
    EXPECT_TRUE(removed.status.installed.empty());
    EXPECT_FALSE(removed.status.live_link);
    EXPECT_EQ(removed.status.installed_name, std::nullopt);
    // names_in would throw if a folder were gone, so this also shows that uninstall removes the
    // bundles and leaves the format folders.
    for (Format format : kFormats) EXPECT_TRUE(names_in(format).empty());
}

}  // namespace
}  // namespace orvane_studio::export_

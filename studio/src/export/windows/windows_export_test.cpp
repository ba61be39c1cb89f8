// The Windows export: the payload of the CLAP file, the package in the zip,
// the module packs, and every way it stops.
#include "studio/src/export/windows/windows_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "plugin/product/payload.h"
#include "studio/src/export/product.h"
#include "studio/src/export/windows/commands.h"
#include "studio/src/export/windows/export_testing.h"
#include "studio/src/export/windows/zip.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/packs/packs.h"

namespace orvane_studio::export_ {
namespace {

using namespace testing;
using orvane::plugin::PayloadEntry;

// The paths as they stand in the zip, each with the closing slash of a folder entry, so they serve
// both as entry names and as prefixes.
const std::string kTop = "My Synth (Windows)/";
const std::string kBundle = kTop + "My Synth.vst3/";

// The lowest byte comes first, as in the payload's length fields: le(12, 4) is 0C 00 00 00.
std::string le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

class WindowsExport : public ::testing::Test {
protected:
    // Declared first because the two members below are built from it; it also sets HOME and
    // TMPDIR, so the exports of a test stay in its own temporary folder.
    WindowsExportHome home;
    fs::path project = home.make_project("My Synth", project_json("com.test.synth", "My Synth"));
    fs::path zip = home.out / "My Synth.zip";

    void SetUp() override { fs::create_directories(home.out); }

    // Reads the tag from abi.txt at each call, so a test can change the shells folder before it
    // exports. An empty `to` stands for the fixture's own zip.
    library::Result<fs::path> run(const std::vector<PackSource::Pack>& packs = {},
                                  const fs::path& to = {}) {
        return export_windows(
            project, home.shells, to.empty() ? zip : to,
            stage_windows_packs(windows_abi_tag(home.shells), home.source(packs)));
    }

    // Answers an empty string when the entry is missing, so the comparison in the test fails
    // instead of a null pointer being read.
    std::string clap_of(const fs::path& archive, const std::string& stem = "My Synth") {
        const auto entries = read_zip(archive);
        const ZipEntry* clap = find_entry(entries, stem + " (Windows)/" + stem + ".clap");
        return clap ? clap->data : std::string();
    }
};

TEST_F(WindowsExport, AProjectJsonAloneIsTheWholePayloadAndASecondExportIsTheSame) {
    std::string json = project_json("com.test.synth", "My Synth");
    // Makes sure that the resize below pads the text and does not cut it. Spaces after the closing
    // brace leave the JSON valid, and the fixed length makes the sizes below exact.
    ASSERT_LT(json.size(), 510u);
    json.resize(510, ' ');
    write_file(project / "project.json", json);

    const auto first = run();
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first.value(), zip);
    const std::string clap = clap_of(zip);
    // One entry takes 4 + 12 + 8 + 510 = 534 bytes: the name's length, "project.json", the data's
    // length and the data. The trailer adds an 8-byte size and the 8-byte mark, which makes 550.
    // The fixture shell came with a payload of its own, so a kept one would make the file longer.
    ASSERT_EQ(clap.size(), kClapLibrary.size() + 550)
        << "the shipped payload is replaced, not kept";
    EXPECT_EQ(clap.substr(0, kClapLibrary.size()), kClapLibrary);
    EXPECT_EQ(clap.substr(clap.size() - 550),
              le(12, 4) + "project.json" + le(510, 8) + json + le(534, 8) + "ORVANEPK");

    const fs::path again = home.out / "again.zip";
    // Goes through the whole export again with the same project and shells, so equal bytes show
    // that nothing from the first run or from the clock gets into the CLAP file.
    ASSERT_TRUE(run({}, again).ok());
    EXPECT_EQ(clap_of(again), clap);
}

TEST_F(WindowsExport, TheZipHoldsOneFolderWithBothPluginsAndTheReadMe) {
    // A mode unlike the usual ones, so the check further down can tell a mode carried over from
    // the shell from a default.
    fs::permissions(home.shells / "OrvaneShell-vst3.vst3/Contents/x86_64-win/OrvaneShell-vst3.vst3",
                    fs::perms(0750));
    const auto result = run();
    ASSERT_TRUE(result.ok()) << result.error();
    const std::vector<ZipEntry> entries = read_zip(zip);
    std::vector<std::string> names;
    for (const ZipEntry& entry : entries) names.push_back(entry.name);
    // The order is by bytes, with capitals first: "Resources" comes before "moduleinfo.json". The
    // shell's own "shell.txt" is not in the list because the bundle's Resources are replaced,
    // while "moduleinfo.json" beside them is kept.
    EXPECT_EQ(names, (std::vector<std::string>{
                         kTop,
                         kTop + "My Synth.clap",
                         kBundle,
                         kBundle + "Contents/",
                         kBundle + "Contents/Resources/",
                         kBundle + "Contents/Resources/project.json",
                         kBundle + "Contents/moduleinfo.json",
                         kBundle + "Contents/x86_64-win/",
                         kBundle + "Contents/x86_64-win/My Synth.vst3",
                         kTop + "Read me.txt",
                     }));
    const ZipEntry* read_me = find_entry(entries, kTop + "Read me.txt");
    ASSERT_NE(read_me, nullptr);
    EXPECT_EQ(read_me->data,
              "My Synth for Windows (64-bit)\r\n"
              "\r\n"
              "To install, copy:\r\n"
              "My Synth.vst3  into  C:\\Program Files\\Common Files\\VST3\r\n"
              "My Synth.clap  into  C:\\Program Files\\Common Files\\CLAP\r\n"
              "then rescan plugins in your DAW.\r\n"
              "\r\n"
              "Made with Orvane Studio by Kelvara Audio.\r\n");
    EXPECT_EQ(find_entry(entries, kBundle + "Contents/x86_64-win/My Synth.vst3")->data,
              kVst3Library);
    EXPECT_EQ(find_entry(entries, kBundle + "Contents/Resources/project.json")->data,
              bytes_of(project / "project.json"));

    // The modes as the package folder had them.
    EXPECT_EQ(find_entry(entries, kTop)->mode & S_IFMT, unsigned(S_IFDIR));
    EXPECT_EQ(read_me->mode, unsigned(S_IFREG | 0644));
    // The mode build_clap sets and append_payload writes back.
    EXPECT_EQ(find_entry(entries, kTop + "My Synth.clap")->mode, unsigned(S_IFREG | 0755));
    EXPECT_EQ(find_entry(entries, kBundle + "Contents/x86_64-win/My Synth.vst3")->mode,
              unsigned(S_IFREG | 0750));
    EXPECT_FALSE(fs::exists(windows_work_dir("com.test.synth").value()))
        << "the work folder goes after the zip";
}

TEST_F(WindowsExport, TheProjectCopyLeavesOutHiddenTemporaryAndItsOwnPacks) {
    // A mix of names to keep and to drop. "Logo..png" has two dots in a row without being a path
    // to a parent folder, so a plain search for ".." would refuse it; "assets/deep/packs" shows
    // that the "packs" rule holds below the top as well.
    for (const char* name : {"assets/a/b.wav", "assets/a.wav", "assets/Logo..png", ".DS_Store",
                             "notes.tmp", ".git/config", "packs/Mine-0123456789abcdef.dll",
                             "assets/.hidden", "assets/deep/packs/x.dll"})
        write_file(project / name, std::string("data of ") + name);
    fs::create_directories(home.packs_dir());
    // One of the two packs is already in place, so the export below has to take one from the
    // folder and download the other.
    write_file(home.packs_dir() / ("OrvaneEffects-" + kAbi + ".dll"), "effects pack");

    const auto result = run({{"effects", "OrvaneEffects"}, {"dsp", "OrvaneDSP"}});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(
        home.fetches,
        (std::vector<std::string>{"dsp win-x64 " + kAbi + " " +
                                  (home.packs_dir() / ("OrvaneDSP-" + kAbi + ".dll")).string()}))
        << "only the missing pack is downloaded, into the packs folder";

    const std::string clap = clap_of(zip);
    const std::vector<PayloadEntry> payload = payload_of(clap);
    // Payload order compares folder by folder: "a" comes before "a.wav", so "assets/a/b.wav" is
    // ahead of "assets/a.wav". Comparing whole strings would turn them round, because "." sorts
    // before "/". The packs are sorted too, although the list named the effects pack first.
    const std::vector<std::string> expected = {
        "assets/Logo..png",
        "assets/a/b.wav",
        "assets/a.wav",
        "packs/OrvaneDSP-" + kAbi + ".dll",
        "packs/OrvaneEffects-" + kAbi + ".dll",
        "project.json",
    };
    EXPECT_EQ(names_of(payload), expected);
    // The downloaded pack has the text the recording fetch writes, the other the text put there by
    // hand, so each came from where it should.
    EXPECT_EQ(payload[3].data, "pack dsp");
    EXPECT_EQ(payload[4].data, "effects pack");

    // The VST3 bundle's Resources hold the same files.
    std::vector<std::string> resources;
    const std::string prefix = kBundle + "Contents/Resources/";
    // Folder entries end in "/" and are passed over, since a payload lists files alone.
    for (const ZipEntry& entry : read_zip(zip))
        if (entry.name.rfind(prefix, 0) == 0 && entry.name.back() != '/')
            resources.push_back(entry.name.substr(prefix.size()));
    // Puts the zip's names in payload order, so the comparison is about which files are there and
    // not how the zip sorts them.
    std::sort(resources.begin(), resources.end(), orvane::plugin::payloadNameLess);
    EXPECT_EQ(resources, expected);

    // The Windows shell's reader unpacks all of it, Logo..png too.
    const fs::path shell = home.out / "Unpacked.clap";
    write_file(shell, clap);
    // The cache folder is the test's own, and the answer is the folder the files were unpacked to.
    const std::string unpacked =
        orvane::plugin::extractPayload(shell.string(), (home.out / "cache").string());
    ASSERT_FALSE(unpacked.empty());
    EXPECT_EQ(bytes_of(fs::path(unpacked) / "assets/Logo..png"), "data of assets/Logo..png");
    EXPECT_EQ(bytes_of(fs::path(unpacked) / "project.json"), bytes_of(project / "project.json"));
}

TEST_F(WindowsExport, PacksAlreadyPresentNeedNoDownload) {
    fs::create_directories(home.packs_dir());
    for (const char* stem : {"OrvaneEffects", "OrvaneDSP"})
        write_file(home.packs_dir() / (std::string(stem) + "-" + kAbi + ".dll"), stem);
    // A download would end the export with this text, so success already shows that none was
    // needed.
    home.fetch_error = "offline";
    const auto result = run({{"effects", "OrvaneEffects"}, {"dsp", "OrvaneDSP"}});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(home.fetches.empty());
}

// Stands for the packs folder's own error text in the table below.
const std::string kPacksDirError = "<the packs folder's error>";

// Each case changes a complete setup in one way and names the text it expects. An empty text means
// that the export succeeds, and then the zip must exist.
TEST(WindowsExportFailures, EachEndsTheExportWithItsTextAndNoZip) {
    const std::vector<PackSource::Pack> one_pack = {{"dsp", "OrvaneDSP"}};
    struct Case {
        const char* what;
        std::function<void(WindowsExportHome&, const fs::path& project)> setup;
        std::vector<PackSource::Pack> packs;
        std::string error;
    };
    // Shared by the cases that damage the bundle, which capture it by reference; it outlives the
    // table.
    const auto vst3 = [](WindowsExportHome& home) { return home.shells / "OrvaneShell-vst3.vst3"; };
    // The cases without abi.txt differ only in their packs: the empty tag is an error once there
    // is a pack to stage, and no matter otherwise. For the same reason the missing shells folder
    // is reported by the VST3 step and not as a shell that is too old.
    const Case cases[] = {
        {"no abi.txt", [](auto& home, auto&) { fs::remove(home.shells / "abi.txt"); }, one_pack,
         "the Windows plugin shell is too old: update Orvane Studio"},
        {"no abi.txt, no packs",
         [](auto& home, auto&) { fs::remove(home.shells / "abi.txt"); },
         {},
         ""},
        {"no CLAP shell",
         [](auto& home, auto&) { fs::remove(home.shells / "OrvaneShell-clap.clap"); },
         {},
         "the Windows clap shell is missing from Orvane Studio"},
        {"no VST3 shell",
         [&](auto& home, auto&) { fs::remove_all(vst3(home)); },
         {},
         "the Windows vst3 shell is missing from Orvane Studio"},
        {"no shells folder",
         [](auto& home, auto&) { fs::remove_all(home.shells); },
         {},
         "the Windows plugin shell is missing from Orvane Studio"},
        {"no VST3 binary",
         [&](auto& home, auto&) {
             fs::remove(vst3(home) / "Contents/x86_64-win/OrvaneShell-vst3.vst3");
             // Keeps the folder listable and not empty, so the search runs to its end and fails on
             // the extension.
             write_file(vst3(home) / "Contents/x86_64-win/OrvaneShell-vst3.dll", "x");
         },
         {},
         "the Windows VST3 shell has no binary"},
        {"signed out", [](auto& home, auto&) { home.fetch_error = "signed_out"; }, one_pack,
         "signed_out"},
        {"no home folder",
         [](auto& home, auto&) {
             // Both variables are cleared so that neither can lead to a packs folder.
             home.env.set("HOME", nullptr);
             home.env.set("XDG_DATA_HOME", nullptr);
         },
         one_pack, kPacksDirError},
        {"a name Windows refuses",
         [](auto&, auto& project) { write_file(project / "assets/a:b.png", "png"); },
         {},
         "the file name 'assets/a:b.png' cannot be used in a Windows plugin: rename it"},
        {"a device name",
         [](auto&, auto& project) { write_file(project / "aux.wav", "wav"); },
         {},
         "the file name 'aux.wav' cannot be used in a Windows plugin: rename it"},
        {"no project",
         [](auto&, auto& project) { fs::remove(project / "project.json"); },
         {},
         "No such file or directory (os error 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, because the setups delete shells and change the environment.
        WindowsExportHome home;
        const fs::path project =
            home.make_project("My Synth", project_json("com.test.synth", "My Synth"));
        // Placed directly in the temporary folder, which exists already; the "out" folder is made
        // by the fixture's SetUp, and this test has no fixture.
        const fs::path zip = fs::path(home.temp.path()) / "My Synth.zip";
        c.setup(home, project);
        const auto result =
            export_windows(project, home.shells, zip,
                           stage_windows_packs(windows_abi_tag(home.shells), home.source(c.packs)));
        std::string error = c.error;
        if (error == kPacksDirError) {
            // Asked while the case's environment is still in force, so it is the very text the
            // staging step met.
            error = studio_packs().dir().error;
            EXPECT_FALSE(error.empty());
        }
        EXPECT_EQ(result.error(), error);
        // Every failure in the table comes before the zip step, so no archive may be there.
        EXPECT_EQ(fs::exists(zip), error.empty());
    }
}

TEST_F(WindowsExport, AMissingClapShellLeavesTheBuiltBundleUntilTheNextExport) {
    fs::remove(home.shells / "OrvaneShell-clap.clap");
    ASSERT_EQ(run().error(), "the Windows clap shell is missing from Orvane Studio");
    const fs::path work = windows_work_dir("com.test.synth").value();
    // The bundle is built before the CLAP shell is looked up, and the work folder is removed only
    // after the zip step, so this file is still there.
    EXPECT_TRUE(fs::exists(work / kBundle / "Contents/x86_64-win/My Synth.vst3"));

    // This shell has no payload at all, so the second export also covers appending to a bare
    // library.
    write_file(home.shells / "OrvaneShell-clap.clap", kClapLibrary);
    // Everything in the work folder is cleared before the next build, this file and the earlier
    // bundle alike.
    write_file(work / "left over", "x");
    ASSERT_TRUE(run().ok());
    EXPECT_FALSE(fs::exists(work));
    for (const ZipEntry& entry : read_zip(zip))
        EXPECT_EQ(entry.name.find("left over"), std::string::npos);
}

TEST_F(WindowsExport, TheStemIsANameWindowsCanCreate) {
    // Windows does not allow "?" in a file name, so the stem becomes "What_", and the folder, both
    // plug-ins and the inner library all have to use it.
    write_file(project / "project.json", project_json("com.test.what", "What?"));
    ASSERT_TRUE(run().ok());
    const auto entries = read_zip(zip);
    EXPECT_NE(find_entry(entries, "What_ (Windows)/What_.clap"), nullptr);
    EXPECT_NE(find_entry(entries, "What_ (Windows)/What_.vst3/Contents/x86_64-win/What_.vst3"),
              nullptr);
    // The first line has 26 characters, and its CR LF and that of the empty line after it make 30.
    EXPECT_EQ(find_entry(entries, "What_ (Windows)/Read me.txt")->data.substr(0, 30),
              "What_ for Windows (64-bit)\r\n\r\n");
}

TEST_F(WindowsExport, TheWorkFolderIsInTheUsersOwnTemporaryFolder) {
    const auto work = windows_work_dir("com.test.synth");
    ASSERT_TRUE(work.ok()) << work.error();
    EXPECT_EQ(work.value(),
              folders::user_temp_path() / ("orvane-win-" + class_name_token("com.test.synth")));
    struct stat info {};
    ASSERT_EQ(::stat(folders::user_temp_path().c_str(), &info), 0);
    // Only the owner may list or enter the folder; the mask takes the file type out of the
    // comparison.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(WindowsShellsFolder, TheResourceFolderWhenItListsSomethingElseTheBuildsOwn) {
    WindowsExportHome home;
    const fs::path resources = fs::path(home.temp.path()) / "resources";
    fs::create_directories(resources / "shell-win");
    // The folder exists but lists nothing, so it does not count. A single file, written next, is
    // enough to make it the answer.
    EXPECT_EQ(shell_win_dir(resources), fs::path(ORVANE_SHELL_WIN_DIR)) << "an empty folder";
    write_file(resources / "shell-win/abi.txt", kAbi);
    EXPECT_EQ(shell_win_dir(resources), resources / "shell-win");
    EXPECT_EQ(shell_win_dir(std::nullopt), fs::path(ORVANE_SHELL_WIN_DIR));
}

TEST(StudioPacks, TheOnlineServicesListInItsOrder) {
    const PackSource source = studio_packs();
    // Must hold before the loop, which reads both lists by the same index.
    ASSERT_EQ(source.packs.size(), packs::KNOWN.size());
    for (std::size_t i = 0; i < source.packs.size(); ++i) {
        EXPECT_EQ(source.packs[i].key, packs::KNOWN[i].key);
        EXPECT_EQ(source.packs[i].stem, packs::KNOWN[i].stem);
    }
}

TEST(Zip, NamesFoldersFlagsAndModesAsUnzipToolsReadThem) {
    orvane::testing::TempFolder temp;
    // The escapes are the UTF-8 bytes of two letters outside ASCII. They stand in the top folder's
    // name and so in the name of every entry.
    const fs::path folder = fs::path(temp.path()) / "S\xC3\xBC\xC3\x9F Synth";
    write_file(folder / "run", "#!/bin/sh\n");
    fs::permissions(folder / "run", fs::perms(0755));
    write_file(folder / "private/key", "k");
    fs::permissions(folder / "private/key", fs::perms(0600));
    // Set after the file inside has been written. The odd modes differ from the defaults, so the
    // zip can only have them from the disk.
    fs::permissions(folder / "private", fs::perms(0700));
    fs::create_directories(folder / "empty");
    fs::create_symlink("run", folder / "link");
    const fs::path zip = fs::path(temp.path()) / "out.zip";
    // The archive must replace this file, not add to it or stop because it is there.
    write_file(zip, "an older file at the zip's place");

    ASSERT_EQ(zip_dir(folder, zip), std::nullopt);
    const std::vector<ZipEntry> entries = read_zip(zip);
    const std::string top = "S\xC3\xBC\xC3\x9F Synth/";
    struct Expected {
        std::string name;
        unsigned mode;
    };
    struct stat top_info {};
    ASSERT_EQ(::stat(folder.c_str(), &top_info), 0);
    // A mode of 0 means that it is not compared, as the mode of "empty" depends on the umask. The
    // top folder's does too, so it is read from the disk above.
    const std::vector<Expected> expected = {
        {top, unsigned(top_info.st_mode)},  {top + "empty/", 0},
        {top + "private/", S_IFDIR | 0700}, {top + "private/key", S_IFREG | 0600},
        {top + "run", S_IFREG | 0755},
    };
    ASSERT_EQ(entries.size(), expected.size()) << "the link is left out";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        // Without this flag a reader may take the name's bytes for another character set.
        EXPECT_TRUE(entries[i].utf8) << entries[i].name;
        if (expected[i].mode) {
            EXPECT_EQ(entries[i].mode, expected[i].mode) << entries[i].name;
        }
    }
    EXPECT_EQ(entries[4].data, "#!/bin/sh\n");
}

// The prefix tells where it failed: "zip: " for a place or folder that cannot be used, "zip
// failed: " when the archive's own folder is missing.
TEST(Zip, FailuresSayWhereTheyHappenedAndLeaveNoArchive) {
    orvane::testing::TempFolder temp;
    const fs::path root(temp.path());
    write_file(root / "f/x", "x");
    write_file(root / "taken/file", "x");
    fs::create_directories(root / "empty");
    struct Case {
        const char* what;
        fs::path folder, zip;
        std::string prefix;
    };
    // The full and the empty folder are separate cases because a plain remove would fail on the
    // first but delete the second.
    const Case cases[] = {
        {"the zip's place is a folder", root / "f", root / "taken", "zip: "},
        {"the zip's place is an empty folder", root / "f", root / "empty", "zip: "},
        {"no folder to zip", root / "gone", root / "o.zip", "zip: "},
        {"the zip's folder is missing", root / "f", root / "no/out.zip", "zip failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto failure = zip_dir(c.folder, c.zip);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->rfind(c.prefix, 0), 0u) << *failure;
        EXPECT_GT(failure->size(), c.prefix.size()) << "with the library's text";
        // Asks for a regular file and not for mere existence, since in two cases a folder stands
        // at that path.
        EXPECT_FALSE(fs::is_regular_file(c.zip));
    }
    EXPECT_TRUE(fs::is_directory(root / "empty")) << "a folder at the zip's place stays";
}

// The command, through the command core.
TEST_F(WindowsExport, TheCommandAnswersTheZipsPathOrTheError) {
    CommandTable table;
    // The packs and the shells are passed as functions, and both refer to the fixture, which
    // outlives the core.
    add_windows_export_command(
        table, [&] { return home.source({}); }, [&] { return home.shells; });
    Core core(std::move(table), nullptr);
    // The reply arrives through a callback, so a promise carries it out and get() waits for it.
    // The promise is local and captured by reference, so the call must not return before the
    // answer is there.
    const auto call = [&](nlohmann::json args) {
        std::promise<Reply> promise;
        auto answer = promise.get_future();
        Call c{"export_windows", std::move(args),
               Responder("export_windows", [&](Reply r) { promise.set_value(std::move(r)); })};
        EXPECT_TRUE(core.invoke_handler(c));
        return answer.get();
    };
    const Reply done = call({{"dir", project.string()}, {"dest", zip.string()}});
    EXPECT_EQ(done.kind, Reply::Kind::json);
    // The reply is JSON text, so the path is compared with its quotes and escapes.
    EXPECT_EQ(done.text, nlohmann::json(zip.string()).dump());
    EXPECT_TRUE(fs::exists(zip));

    // The project folder does not exist, so the export stops at reading the product and the
    // command passes that text on unchanged.
    const Reply failed = call({{"dir", (home.projects / "none").string()}, {"dest", zip.string()}});
    EXPECT_EQ(failed.kind, Reply::Kind::error);
    EXPECT_EQ(failed.text, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvane_studio::export_

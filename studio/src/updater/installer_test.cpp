// The Linux installer against an install folder of its own: packages that
// must be refused leave the old install as it was; a good one swaps it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/file_text.h"
#include "studio/src/updater/error.h"
#include "studio/src/updater/linux_installer.h"
#include "studio/src/updater/testing/updater_testing.h"

namespace orvane_studio::updater {
namespace {

namespace fs = std::filesystem;
using orvane::plugin::testing::readText;
using orvane::plugin::testing::writeText;
using testing::ZipEntry;

// Each test gets an old install alone in its "apps" folder. The installer makes its temporary
// folders there, next to the install, while the package lies one level up, so whatever else shows
// up in "apps" was left by the installer.
class LinuxInstall : public ::testing::Test {
protected:
    void SetUp() override {
        install = fs::path(scratch.path()) / "apps" / "orvane-studio";
        writeText(install / "orvane-studio", "old program");
        writeText(install / "version", "1.0.0\n");
        writeText(install / "resources" / "shell.clap", "old shell");
    }

    // Installs a package of `entries` offered as `version`: "" or the error text.
    std::string install_package(const std::vector<ZipEntry>& entries,
                                const std::string& version = "9.9.9",
                                std::uint64_t budget = kUnpackBudget) {
        const fs::path zip = fs::path(scratch.path()) / "package.zip";
        testing::write_zip(zip, entries);
        // The version is the one field of the update that the Linux installer reads.
        Update update;
        update.version = version;
        try {
            // The installer is given the program's path but replaces the whole folder that holds
            // it.
            LinuxInstaller(install / "orvane-studio", budget).install(zip, update);
            return "";
        } catch (const Error& error) {
            return error.what();
        }
    }

    // Checks both halves of a refusal: the old files are unchanged, and the unpacking folder is
    // gone.
    void expect_old_install_intact() {
        EXPECT_EQ(readText(install / "orvane-studio"), "old program");
        EXPECT_EQ(readText(install / "resources" / "shell.clap"), "old shell");
        // Nothing is left beside the install either.
        std::vector<std::string> beside;
        // The listing includes dot names, so a leftover ".orvane-studio.new-" or
        // ".orvane-studio.old-" folder would show up.
        for (const auto& entry : fs::directory_iterator(install.parent_path()))
            beside.push_back(entry.path().filename());
        EXPECT_EQ(beside, std::vector<std::string>{"orvane-studio"});
    }

    orvane::testing::TempFolder scratch;
    fs::path install;
};

const ZipEntry program{"orvane-studio", "new program", S_IFREG | 0755};
// The line end is stripped before the comparison, so this matches an offered "9.9.9".
const ZipEntry version_file{"version", "9.9.9\n"};

TEST_F(LinuxInstall, SwapsInTheNewFolder) {
    EXPECT_EQ(install_package({version_file,
                               program,
                               {"resources/", "", S_IFDIR | 0755},
                               {"resources/shell.clap", "new shell"}}),
              "");
    EXPECT_EQ(readText(install / "orvane-studio"), "new program");
    EXPECT_EQ(readText(install / "resources" / "shell.clap"), "new shell");
    EXPECT_EQ(fs::status(install / "orvane-studio").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    // mkdtemp makes its folder with mode 0700. Unless the installer copied the old folder's mode,
    // the new install would be closed to other users. The expected 0755 is what the old folder
    // gets under the common umask 022.
    EXPECT_EQ(fs::status(install).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    std::vector<std::string> beside;
    // The old install was moved into a temporary folder beside the new one; that folder must be
    // gone once the install returns.
    for (const auto& entry : fs::directory_iterator(install.parent_path()))
        beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"orvane-studio"});
}

TEST_F(LinuxInstall, RefusesPackagesThatAreUnsafeOrNotTheOfferedVersion) {
    struct Case {
        const char* reason;
        std::vector<ZipEntry> entries;
        const char* error;
    };
    // The bad names and the link come third, after two good entries are already unpacked, so these
    // cases also prove that a half-filled folder is cleaned up. The version is checked before the
    // program, so the last case needs a matching version file to reach its error.
    const Case cases[] = {
        {"a name that climbs out",
         {version_file, program, {"../x", "escape"}},
         "update install: the package holds a name outside its folder: ../x"},
        {"a climb inside a path",
         {version_file, program, {"resources/../../x", "escape"}},
         "update install: the package holds a name outside its folder: resources/../../x"},
        {"an absolute name",
         {version_file, program, {"/tmp/x", "escape"}},
         "update install: the package holds a name outside its folder: /tmp/x"},
        {"a link",
         {version_file, program, {"lib", "/etc", S_IFLNK | 0777}},
         "update install: the package holds a link or a special file: lib"},
        {"an older version inside",
         {{"version", "1.0.0\n"}, program},
         "update install: the package holds version \"1.0.0\", not 9.9.9"},
        {"no version file", {program}, "update install: the package has no version file"},
        {"no program", {version_file}, "update install: the package has no orvane-studio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(install_package(c.entries), c.error);
        expect_old_install_intact();
        // From the unpacking folder "../x" would land in "apps", where the listing catches it;
        // this looks one level further up.
        EXPECT_FALSE(fs::exists(fs::path(scratch.path()) / "x"));
    }
}

// What the entries declare is added up before anything is written: a
// package over the budget leaves nothing beside the install.
TEST_F(LinuxInstall, RefusesAPackageOverItsBudgetBeforeWriting) {
    // The budget counts declared unpacked sizes, so it makes no difference how small the zeros are
    // in the zip. The version file and the program take 6 + 11 = 17 bytes, and 3145728 is more
    // than the 2097152 - 17 left.
    const std::string big(std::size_t{3} << 20, '\0');
    EXPECT_EQ(install_package({version_file, program, {"resources/big", big}}, "9.9.9",
                              std::uint64_t{2} << 20),
              "update install: the package unpacks to more than 2 MiB");
    expect_old_install_intact();
    // The same package passes under 4 MiB, so the budget alone was the reason for the refusal.
    EXPECT_EQ(install_package({version_file, program, {"resources/big", big}}, "9.9.9",
                              std::uint64_t{4} << 20),
              "");
    // At 64 KiB a read, the file takes at least 48 rounds of the copy loop, so this also checks
    // that the pieces join up.
    EXPECT_EQ(readText(install / "resources" / "big"), big);
}

TEST_F(LinuxInstall, RefusesWhatIsNotAZip) {
    const fs::path package = fs::path(scratch.path()) / "package.zip";
    writeText(package, "not a zip");
    Update update;
    update.version = "9.9.9";
    // Calls the installer directly, as install_package would write a real zip over this file. The
    // unpacking folder exists before the zip is opened, so there is something to clean up here
    // too.
    EXPECT_THROW(LinuxInstaller(install / "orvane-studio").install(package, update), Error);
    expect_old_install_intact();
}

// In a child process: a descriptor without close-on-exec is open, and the
// restart runs a shell that exits 0 only when it got its arguments and not
// that descriptor.
TEST(ExecRestart, RunsTheExecutableWithItsArgumentsAndNoOtherDescriptor) {
    // A restart that works replaces the whole process, which would end the test run if it happened
    // in the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int kept = open("/dev/null", O_RDONLY);
        // After "-c" and the script, sh takes the next arguments as $0 and $1, here "studio" and
        // "--page". $$ is the shell's own process id, so with descriptor 5 the probe looks for
        // /proc/<pid>/fd/5.
        const std::string probe = "[ \"$0 $1\" = \"studio --page\" ] && ! [ -e /proc/$$/fd/" +
                                  std::to_string(kept) + " ]";
        try {
            ExecRestarter().restart("/bin/sh", {"sh", "-c", probe, "studio", "--page"});
        } catch (...) {
        }
        // Reached only when the restart threw. _exit skips the exit handlers copied from the
        // parent, and 3 differs from the 1 of a failed probe.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ExecRestart, FailureIsAnErrorAndTheProcessGoesOn) {
    try {
        // This runs in the test process itself: execv fails, but descriptors above 2 stay marked
        // close-on-exec afterwards.
        ExecRestarter().restart("/nonexistent/orvane-studio", {"orvane-studio"});
        ADD_FAILURE() << "returned";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "update restart: cannot start /nonexistent/orvane-studio: No such file or "
                     "directory (os error 2)");
    }
}

}  // namespace
}  // namespace orvane_studio::updater

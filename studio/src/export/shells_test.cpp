// Finding the prebuilt shells: the shells folder, each format's shell, its
// executable and its engine build.
#include "studio/src/export/shells.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/testing/temp_folder.h"
#include "studio/src/export/product.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;

class Shells : public ::testing::Test {
protected:
    // Without `exe` the bundle has an empty "Contents/MacOS", the case of a shell with no
    // executable. `bytes` is what engine_build hashes.
    fs::path make_bundle(const std::string& name, const std::string& exe = "",
                         const std::string& bytes = "") {
        const fs::path bundle = shells_ / name;
        fs::create_directories(bundle / "Contents" / "MacOS");
        fs::create_directories(bundle / "Contents" / "Resources");
        if (!exe.empty())
            std::ofstream(bundle / "Contents" / "MacOS" / exe, std::ios::binary) << bytes;
        return bundle;
    }
    // The order of these members matters: resources_ is built from temp_, and shells_ from
    // resources_.
    orvane::testing::TempFolder temp_;
    fs::path resources_ = fs::path(temp_.path()) / "resources";
    // Just a path at first; a test that needs the folder creates it, directly or through
    // make_bundle.
    fs::path shells_ = resources_ / "shell";
};

TEST_F(Shells, ResourceFolderOnlyWhenItsShellFolderHasEntries) {
    const fs::path development = fs::path(ORVANE_DEVELOPMENT_RESOURCES) / "shell";
    EXPECT_EQ(shell_dir(std::nullopt), development);
    // The same argument is passed three times while the disk changes, from no folder to an empty
    // one to one with an entry. The entry's name and kind play no part.
    EXPECT_EQ(shell_dir(resources_), development) << "no shell folder";
    fs::create_directories(shells_);
    EXPECT_EQ(shell_dir(resources_), development) << "an empty shell folder";
    std::ofstream(shells_ / "anything");
    EXPECT_EQ(shell_dir(resources_), shells_);
}

TEST_F(Shells, BundlesAreFoundByExactExtension) {
    const fs::path component = make_bundle("OrvaneShell.component", "OrvaneShell", "au bytes");
    const fs::path vst3 = make_bundle("OrvaneShell-mac.vst3", "OrvaneShell-mac", "vst3 bytes");
    // Neither this upper-case extension nor the file ".clap", whose whole name counts as the stem,
    // may match, so the clap lookup fails although the folder can be listed.
    make_bundle("Other.CLAP");
    std::ofstream(shells_ / ".clap");
    EXPECT_EQ(shell_bundle(shells_, Format::au).path, component);
    EXPECT_EQ(shell_bundle(shells_, Format::vst3).path, vst3);
    EXPECT_EQ(shell_bundle(shells_, Format::clap).error,
              "the clap shell is missing from Orvane Studio");
    EXPECT_EQ(shell_exe(shells_, Format::vst3).path, vst3 / "Contents/MacOS/OrvaneShell-mac");
    // The expected hash comes from the same bytes make_bundle wrote, so this also shows that the
    // right bundle was opened.
    EXPECT_EQ(engine_build(shells_, Format::au), fnv1a_hex("au bytes"));
    EXPECT_EQ(engine_build(shells_, Format::clap), std::nullopt);

    for (Format format : kFormats) {
        EXPECT_EQ(shell_bundle(temp_.file("missing"), format).error,
                  "the plugin shell is missing from Orvane Studio");
        EXPECT_EQ(shell_exe(temp_.file("missing"), format).error,
                  "the plugin shell is missing from Orvane Studio");
    }
    // A regular file cannot be listed as a folder, so it gives the same error as a missing one.
    std::ofstream(temp_.file("a file"));
    EXPECT_EQ(shell_bundle(temp_.file("a file"), Format::au).error,
              "the plugin shell is missing from Orvane Studio");
}

TEST_F(Shells, BundleExecutableErrors) {
    const fs::path empty = make_bundle("Empty.vst3");
    EXPECT_EQ(shell_exe(shells_, Format::vst3).error, "the plugin shell has no executable");
    EXPECT_EQ(engine_build(shells_, Format::vst3), std::nullopt);
    // Removing the folder turns an empty listing into a failed one, so the message changes from
    // the missing executable to the path with the system's text.
    fs::remove_all(empty / "Contents" / "MacOS");
    EXPECT_EQ(shell_exe(shells_, Format::vst3).error,
              (empty / "Contents/MacOS").string() + ": No such file or directory (os error 2)");

    // An executable entry that is a folder: found, but no build.
    const fs::path bundle = make_bundle("Odd.component");
    // shell_exe does not ask what kind of entry it finds, so the folder is returned; reading it
    // then fails in engine_build.
    fs::create_directory(bundle / "Contents/MacOS/Odd");
    EXPECT_EQ(shell_exe(shells_, Format::au).path, bundle / "Contents/MacOS/Odd");
    EXPECT_EQ(engine_build(shells_, Format::au), std::nullopt);
}

TEST_F(Shells, SingleFileShellIsItsOwnExecutable) {
    fs::create_directories(shells_);
    // The entry is no directory, so shell_exe returns it without looking for "Contents/MacOS".
    std::ofstream(shells_ / "OrvaneShell-linux.clap", std::ios::binary) << "elf bytes";
    EXPECT_EQ(shell_exe(shells_, Format::clap).path, shells_ / "OrvaneShell-linux.clap");
    EXPECT_EQ(engine_build(shells_, Format::clap), fnv1a_hex("elf bytes"));
}

// Works on the real development folder instead of a temporary one, so it needs the Linux CLAP
// shell to be in place there and no vst3 shell beside it.
TEST(BuiltShells, TheDevelopmentFolderHoldsTheLinuxClapShell) {
    const fs::path shells = shell_dir(std::nullopt);
    const ShellPath exe = shell_exe(shells, Format::clap);
    ASSERT_TRUE(exe.ok()) << exe.error;
    EXPECT_EQ(exe.path.filename(), "OrvaneShell-linux.clap");
    const auto build = engine_build(shells, Format::clap);
    ASSERT_TRUE(build);
    // The bytes vary from build to build, so the length is checked and not the value.
    EXPECT_EQ(build->size(), 16u);
    EXPECT_EQ(shell_bundle(shells, Format::vst3).error,
              "the vst3 shell is missing from Orvane Studio");
}

}  // namespace
}  // namespace orvane_studio::export_

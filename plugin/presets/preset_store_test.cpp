/*
 * Exercises name cleaning, the preset file format and the store's listing, saving and deleting on
 * real files. The fixture supplies a temporary folder and two candidate paths below it. A typical
 * test plants files, points the store at the candidates with setUserDirs, which also scans them,
 * and then compares the combined list, the returned index and what is left on disk. User presets
 * sit behind the factory ones, so expected indexes depend on both groups.
 */
#include "plugin/presets/preset_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::writeText;

TEST(FileSafe, NamesBecomeFileNames) {
    struct Case {
        std::string name, want;
    };
    // Leading dots and spaces go as one mixed run, so ". .hidden" becomes "hidden", but only
    // spaces are cut at the end: "Ends with a dot." keeps its dot. Tabs and UTF-8 bytes pass
    // through unchanged.
    const Case cases[] = {
        {" Lead: big? ", "Lead- big-"},
        {"a/b\\c*d\"e<f>g|h", "a-b-c-d-e-f-g-h"},
        {"...", "Preset"},
        {"", "Preset"},
        {". .hidden", "hidden"},
        {"Ends with a dot.", "Ends with a dot."},
        {"tab\there", "tab\there"},
        {"K\xC3\xA4se", "K\xC3\xA4se"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileSafe(c.name), c.want) << c.name;
}

TEST(FileSafe, WindowsDeviceNames) {
    // In "nul .x" the space before the extension does not hide the device name.
    for (const char* name :
         {"CON", "con", "Nul", "PRN", "aux", "COM1", "lpt9", "CON.txt", "nul .x"})
        EXPECT_TRUE(isWindowsDeviceName(name)) << name;
    // Near misses: the digit must be a single 1 to 9, and the whole stem must match, not a part of
    // it.
    for (const char* name : {"CONSOLE", "COM0", "COM10", "LPT", "Bass", "A CON", "icon"})
        EXPECT_FALSE(isWindowsDeviceName(name)) << name;
}

class PresetStoreTest : public ::testing::Test {
protected:
    orvane::testing::TempFolder temp;
    // Initialised from temp.path(), so `temp` must stay declared above both paths.
    fs::path first = fs::path(temp.path()) / "first";
    fs::path second = fs::path(temp.path()) / "second";
    PresetStore store;

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // The "*" tells a user preset from a factory preset of the same name.
        for (const Preset& p : store.presets()) out.push_back(p.name + (p.user ? "*" : ""));
        return out;
    }
};

TEST_F(PresetStoreTest, ThePresetFileText) {
    // The values go in unsorted and come out by key. They are doubles, so -1 is written as -1.0,
    // and the text ends without a newline.
    EXPECT_EQ(
        PresetStore::fileText("K\xC3\xA4se", {{"time", 250.0}, {"mix", 0.5}, {"a", -1}}),
        "{\n  \"name\": \"K\xC3\xA4se\",\n  \"values\": {\n    \"a\": -1.0,\n    \"mix\": 0.5,\n"
        "    \"time\": 250.0\n  }\n}");
    EXPECT_EQ(PresetStore::fileText("x", {}), "{\n  \"name\": \"x\",\n  \"values\": {}\n}");
}

TEST_F(PresetStoreTest, ReadingFiles) {
    // Without a "name" the file's stem serves. Only numbers are kept: the string "2" and `true`
    // are dropped without failing the file.
    writeText(first / "Stem Name.ovpreset", R"({"values":{"a":1,"b":"2","c":true,"d":2.5}})");
    Preset p = PresetStore::readFile((first / "Stem Name.ovpreset").string());
    EXPECT_EQ(p.name, "Stem Name");
    EXPECT_EQ(p.category, "");
    EXPECT_EQ(p.values, (std::map<std::string, double>{{"a", 1.0}, {"d", 2.5}}));
    EXPECT_TRUE(p.user);
    EXPECT_EQ(p.path, (first / "Stem Name.ovpreset").string());

    // A "values" that is not an object counts as empty, while a wrong type for "name" or
    // "category" below rejects the whole file.
    writeText(first / "arr.ovpreset", R"({"name":"N","category":"Bass","values":[1,2]})");
    p = PresetStore::readFile((first / "arr.ovpreset").string());
    EXPECT_EQ(p.name, "N");
    EXPECT_EQ(p.category, "Bass");
    EXPECT_TRUE(p.values.empty());

    for (const char* bad : {"", "[1]", "3", R"({"name":3})", R"({"category":[]})", "{/*c*/}"}) {
        writeText(first / "bad.ovpreset", bad);
        EXPECT_ANY_THROW(PresetStore::readFile((first / "bad.ovpreset").string())) << bad;
    }
    EXPECT_ANY_THROW(PresetStore::readFile((first / "missing.ovpreset").string()));
}

TEST_F(PresetStoreTest, ListingRules) {
    writeText(first / "b.ovpreset", R"({"name":"beta"})");
    writeText(first / "z.ovpreset", R"({"name":"Z"})");
    // The extension is matched case-sensitively. The two files after this one fail it as well: one
    // ends in ".tmp", and std::filesystem takes ".ovpreset" as a stem with no extension.
    writeText(first / "u.OVPRESET", R"({"name":"upper case extension"})");
    writeText(first / "t.ovpreset.tmp", R"({"name":"leftover temp"})");
    writeText(first / ".ovpreset", R"({"name":"no extension"})");
    // An unreadable file is left out without ending the scan.
    writeText(first / "broken.ovpreset", "{");
    writeText(first / "nameless.ovpreset", R"({"values":{}})");
    writeText(second / "b.ovpreset", R"({"name":"beta","values":{"x":2}})");
    writeText(second / "a.ovpreset", R"({"name":"alpha"})");
    fs::create_directories(first / "folder.ovpreset");
    // Opening a pipe for reading blocks until a writer appears, so the scan must look at the file
    // type first or this test would hang.
    ASSERT_EQ(::mkfifo((first / "pipe.ovpreset").c_str(), 0600), 0);
    store.setFactory({{"Init", "", {{"x", 1}}}, {"beta", "Bass", {}}});
    // The third folder does not exist and simply adds nothing.
    store.setUserDirs({first.string(), second.string(), (fs::path(temp.path()) / "none").string()});
    // Factory first in project order, then user presets by name, bytes compared:
    // "Z" before "a"; "beta" from the first folder only.
    EXPECT_EQ(names(),
              (std::vector<std::string>{"Init", "beta", "Z*", "alpha*", "beta*", "nameless*"}));
    EXPECT_EQ(store.presets()[4].path, (first / "b.ovpreset").string());
    EXPECT_EQ(store.find("beta", false), 1);
    // Two factory presets, then "Z" and "alpha", put the user's "beta" at 2 + 2 = 4.
    EXPECT_EQ(store.find("beta", true), 4);
    EXPECT_EQ(store.find("Beta", true), -1);
}

TEST_F(PresetStoreTest, UserDirIsTheFirstWritableCandidate) {
    EXPECT_EQ(store.userDir(), "");
    // A folder cannot be made below a plain file, whatever rights the test runs with, so the first
    // candidate is certain to fail.
    writeText(fs::path(temp.path()) / "blocked", "a file where a folder should be");
    store.setUserDirs(
        {(fs::path(temp.path()) / "blocked" / "sub").string(), first.string(), second.string()});
    EXPECT_EQ(store.userDir(), first.string());
    EXPECT_TRUE(fs::is_directory(first));
    // The search stops at the first usable candidate and leaves later ones uncreated.
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(fs::exists(first / ".orvane-write-test"));
}

TEST_F(PresetStoreTest, TheProbeNeverFollowsAPlantedLink) {
    fs::create_directories(first);
    const fs::path victim = fs::path(temp.path()) / "victim";
    writeText(victim, "keep me");
    // Takes the probe file's name with a link, so a probe that wrote through it would change the
    // victim's text.
    fs::create_symlink(victim, first / ".orvane-write-test");
    store.setUserDirs({first.string()});
    EXPECT_EQ(store.userDir(), first.string());
    EXPECT_EQ(readText(victim), "keep me");
    // fs::exists follows links and the victim is still there, so false means that the link itself
    // is gone.
    EXPECT_FALSE(fs::exists(first / ".orvane-write-test"));
}

TEST_F(PresetStoreTest, SavingWritesTheFileAndListsIt) {
    store.setFactory({{"Lead", "", {}}});
    store.setUserDirs({first.string()});
    std::string error = "untouched";
    const int index = store.saveUser("Lead", {{"gain", -3.0}}, error);
    // Success leaves `error` as it was; callers must judge by the index.
    EXPECT_EQ(error, "untouched");
    // The factory "Lead" keeps index 0; a user preset may share its name.
    ASSERT_EQ(index, 1);
    EXPECT_EQ(readText(first / "Lead.ovpreset"),
              "{\n  \"name\": \"Lead\",\n  \"values\": {\n    \"gain\": -3.0\n  }\n}");
    EXPECT_FALSE(fs::exists(first / "Lead.ovpreset.tmp"));
    // Refers into the store's own list, so do not use it after the next save.
    const Preset& saved = store.presets()[1];
    EXPECT_TRUE(saved.user);
    EXPECT_EQ(saved.category, "");
    // A name with the same safe form replaces the same file.
    EXPECT_GE(store.saveUser("a/b", {}, error), 0);
    EXPECT_GE(store.saveUser("a:b", {}, error), 0);
    // "a/b" and "a:b" both map to "a-b.ovpreset". The listed name comes from the file's text, so
    // the last spelling saved is the one shown.
    EXPECT_EQ(names(), (std::vector<std::string>{"Lead", "Lead*", "a:b*"}));
}

TEST_F(PresetStoreTest, SavingMovesACopyFromALessPreferredFolderOnlyOnceWritten) {
    writeText(second / "Pad.ovpreset", R"({"name":"Pad","values":{"x":1}})");
    store.setUserDirs({first.string(), second.string()});
    ASSERT_EQ(store.find("Pad", true), 0);
    std::string error;
    ASSERT_EQ(store.saveUser("Pad", {{"x", 2}}, error), 0);
    EXPECT_TRUE(fs::exists(first / "Pad.ovpreset"));
    // A copy left here would be hidden by the one in `first` and would come back once that was
    // deleted.
    EXPECT_FALSE(fs::exists(second / "Pad.ovpreset"));
    EXPECT_EQ(store.presets()[0].values.at("x"), 2.0);
}

TEST_F(PresetStoreTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    writeText(first / "Pad.ovpreset", R"({"name":"Pad","values":{"x":1}})");
    store.setUserDirs({first.string()});
    // The temporary file's name is taken by a folder: the write fails.
    fs::create_directories(first / "Pad.ovpreset.tmp");
    std::string error;
    EXPECT_EQ(store.saveUser("Pad", {{"x", 2}}, error), -1);
    // The message names the final file, although the temporary one failed, and ends with the
    // system's reason.
    EXPECT_EQ(error, "cannot write " + (first / "Pad.ovpreset").string() + " (Is a directory)");
    EXPECT_EQ(readText(first / "Pad.ovpreset"), R"({"name":"Pad","values":{"x":1}})");
    EXPECT_EQ(store.presets().size(), 1u);
}

TEST_F(PresetStoreTest, SavingRefusesDeviceNamesAndWorksOnlyWithAFolder) {
    std::string error;
    // No candidates have been set yet.
    EXPECT_EQ(store.saveUser("x", {}, error), -1);
    EXPECT_EQ(error, "no folder for presets");
    store.setUserDirs({first.string()});
    // The surrounding spaces do not get the name past the check, and the message quotes it as
    // typed.
    EXPECT_EQ(store.saveUser(" con ", {}, error), -1);
    EXPECT_EQ(error, "\" con \" cannot be a preset name: Windows reserves it for a device");
    // is_empty throws for a missing path, so this also requires that the folder itself exists
    // after the refusal.
    EXPECT_TRUE(fs::is_empty(first));
}

TEST_F(PresetStoreTest, Removing) {
    writeText(first / "a.ovpreset", R"({"name":"a"})");
    store.setFactory({{"F", "", {}}});
    store.setUserDirs({first.string()});
    EXPECT_FALSE(store.removeUser(0));  // a factory preset
    // Past the end; -1 below is what find returns for no match.
    EXPECT_FALSE(store.removeUser(5));
    EXPECT_FALSE(store.removeUser(-1));
    EXPECT_EQ(store.presets().size(), 2u);
    // Index 1 is the first user preset, behind the single factory one.
    EXPECT_TRUE(store.removeUser(1));
    EXPECT_FALSE(fs::exists(first / "a.ovpreset"));
    EXPECT_EQ(names(), std::vector<std::string>{"F"});
}

TEST_F(PresetStoreTest, TheLinuxFolderIsInTheUsersDataFolder) {
    testing::ScopedEnv env;
    env.set("XDG_DATA_HOME", temp.path().c_str());
    store.setUserDir("Ven:dor", "");
    // Both parts go through the file-name rules: ":" becomes "-", and the empty product becomes
    // "Preset".
    EXPECT_EQ(store.userDirs(), std::vector<std::string>{temp.path() + "/Ven-dor/Preset/Presets"});
    // Without a home folder there is no candidate at all.
    env.set("XDG_DATA_HOME", nullptr);
    // HOME must go too, since the XDG convention falls back to it when XDG_DATA_HOME is unset.
    env.set("HOME", nullptr);
    store.setUserDir("V", "P");
    // The candidate from the first call must not survive the second.
    EXPECT_TRUE(store.userDirs().empty());
}

}  // namespace
}  // namespace orvane::plugin

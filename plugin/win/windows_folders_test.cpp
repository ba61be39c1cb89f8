// The Windows folders: environment variables, the DLL's own path, and where a
// shell finds its project (VST3 bundle folder or payload).
#include "plugin/win/windows_folders.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/project/file_read.h"
#include "engine/testing/temp_folder.h"
#include "plugin/win/testing/scoped_variable.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

using testing::ScopedVariable;

// APPDATA is set with backslashes and the other two with slashes, yet the expected texts hold
// slashes alone, so the conversion of separators is covered too. The non-ASCII letters in `home`
// must come through the trip from UTF-16 back to UTF-8 unchanged, both in the variables and in the
// vendor name.
TEST(WindowsFolders, UserFoldersComeFromTheEnvironment) {
    const std::string home = "C:/Users/J\u00fcrgen \u2603";
    ScopedVariable appData(L"APPDATA", home + "\\AppData\\Roaming");
    ScopedVariable localAppData(L"LOCALAPPDATA", home + "/AppData/Local");
    ScopedVariable profile(L"USERPROFILE", home);
    EXPECT_EQ(userDataDir(), home + "/AppData/Roaming/Orvane");
    EXPECT_EQ(payloadCacheDir(), home + "/AppData/Local/Orvane/Bundles");
    EXPECT_EQ(userPresetDir("Acme \u00c9", "Fuzz"), home + "/Documents/Acme \u00c9/Fuzz/Presets");
}

// environmentFolder turns a length of 0 into ".", and the later folders are joined to that, which
// is why each expected text begins with "./" and not with "/".
TEST(WindowsFolders, UnsetVariablesStandForTheWorkingFolder) {
    ScopedVariable appData(L"APPDATA", std::nullopt);
    ScopedVariable localAppData(L"LOCALAPPDATA", std::nullopt);
    ScopedVariable profile(L"USERPROFILE", std::nullopt);
    EXPECT_EQ(userDataDir(), "./Orvane");
    EXPECT_EQ(payloadCacheDir(), "./Orvane/Bundles");
    EXPECT_EQ(userPresetDir("V", "P"), "./Documents/V/P/Presets");
}

// modulePath() looks up the module that holds its own address. This code is linked into the test
// program, so the module found is the .exe, the same one GetModuleFileNameW names for a null
// handle.
TEST(WindowsFolders, ModulePathIsThisProgram) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    ASSERT_GT(length, 0u);
    const std::string path = modulePath();
    // Comparing the files and not the texts lets two spellings of the same path pass, such as
    // different letter case or separators.
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(path), fs::path(std::wstring(buffer, length)))) << path;
    EXPECT_EQ(path.find('\\'), std::string::npos) << path;
    EXPECT_EQ(utf8FromPath(pathFromUtf8(path).filename()), "plugin_win_tests.exe");
}

// The path here is longer than the MAX_PATH buffer that modulePath() starts with, so the answer is
// whole only if its loop doubles the buffer, from 260 to 520 units, and asks again.
TEST(WindowsFolders, ModulePathOfADllInADeepFolderIsWhole) {
    orvane::testing::TempFolder temp;
    // Each pass of the loop adds 29 units, a name of 28 and a separator, until the folder alone
    // has at least 300. The file name added afterwards makes the whole path longer still.
    fs::path deep = pathFromUtf8(temp.path());
    while (deep.native().size() < 300) deep /= L"a folder with a long name \u00e4\u2603";
    fs::create_directories(deep);
    const fs::path copy = deep / L"probe.dll";
    // The probe has to be loaded from the deep folder itself, because a module's path is the place
    // it was loaded from.
    fs::copy_file(pathFromUtf8(ORVANE_TEST_MODULE_PATH_PROBE), copy);

    // The long form lets the system open a path past 260 units.
    std::wstring longForm = L"\\\\?\\" + fs::absolute(copy).make_preferred().wstring();
    HMODULE probe = LoadLibraryW(longForm.c_str());
    ASSERT_NE(probe, nullptr) << GetLastError();
    using Query = int (*)(char*, int);
    // The step through void* avoids a compiler warning about casting between unrelated function
    // pointer types.
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(probe, "orvane_test_module_path")));
    ASSERT_NE(query, nullptr);
    std::string path(4096, '\0');
    // The answer is written into memory owned by this test, so it outlives the DLL. The checks
    // below want a positive length smaller than the buffer before the text is shortened to it.
    const int length = query(path.data(), static_cast<int>(path.size()));
    ASSERT_GT(length, 0);
    ASSERT_LT(length, static_cast<int>(path.size()));
    path.resize(static_cast<std::size_t>(length));
    // `query` points into the DLL and must not be called from here on. Windows does not delete the
    // file of a loaded DLL, so it is released while `temp` still exists.
    FreeLibrary(probe);

    // A path cut at the first buffer could not be longer than 260 units. The second check shows
    // that the long text also names the right file.
    EXPECT_GT(pathFromUtf8(path).native().size(), 300u) << path;
    EXPECT_TRUE(fs::equivalent(pathFromUtf8(path), copy)) << path;
}

// A project folder's files and a fake shell DLL, with or without a payload.
class ProjectFolder : public ::testing::Test {
protected:
    // Builds the bytes that follow a DLL's code: the name length in 4 bytes, the name, the content
    // size in 8 bytes and the content, then the size of all that in 8 bytes and the closing mark.
    // For "{}" the entry takes 4 + 12 + 8 + 2 = 26 bytes, and the whole payload 42.
    static std::string payloadWith(const std::string& projectJson) {
        std::string entries;
        // Writes the low byte first: put(12, 4) appends 0C 00 00 00.
        auto put = [&entries](std::uint64_t value, int count) {
            for (int i = 0; i < count; ++i) entries.push_back(static_cast<char>(value >> (8 * i)));
        };
        put(12, 4);
        entries += "project.json";
        put(projectJson.size(), 8);
        entries += projectJson;
        std::string out = entries;
        // Taken from `entries`, which no longer grows, so the size leaves out both itself and the
        // closing mark.
        const std::uint64_t size = entries.size();
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(size >> (8 * i)));
        return out + "ORVANEPK";
    }
    // The bytes are no loadable program, which is enough because the project lookup only reads the
    // file. With the default payload the file has no closing mark and counts as a DLL without a
    // project.
    std::string dll(const std::string& relative, const std::string& payload = "") {
        const std::string bytes = "MZ fake code" + payload;
        return temp_.write(relative, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void project(const std::string& relativeFolder) {
        temp_.write(relativeFolder + "/project.json", {'{', '}'});
    }
    // Paths from the temporary folder may hold backslashes, while projectDirForDll answers with
    // slashes, so expected texts are converted first.
    std::string slashed(std::string path) const {
        for (char& c : path) {
            if (c == '\\') c = '/';
        }
        return path;
    }

    // Must stay declared before `cache_`, whose initial value is made from it.
    orvane::testing::TempFolder temp_;
    // Only named here, not created, so a test can tell from its existence whether a payload was
    // unpacked.
    std::string cache_ = temp_.file("cache");
};

// The DLL carries a valid payload as well, so only the order of the choices keeps it unused. The
// missing cache folder shows that it was not even unpacked.
TEST_F(ProjectFolder, Vst3BundleUsesItsResourcesAndNeverThePayload) {
    project("Fuzz \u00c4.vst3/Contents/Resources");
    const std::string module =
        dll("Fuzz \u00c4.vst3/Contents/x86_64-win/Fuzz \u00c4.vst3", payloadWith("{}"));
    EXPECT_EQ(projectDirForDll(module, cache_),
              slashed(temp_.file("Fuzz \u00c4.vst3/Contents/Resources")));
    EXPECT_FALSE(fs::exists(pathFromUtf8(cache_)));
}

TEST_F(ProjectFolder, Vst3BundleWithoutResourcesFallsBackToThePayloadThenToItsFolder) {
    const std::string withPayload =
        dll("A.vst3/Contents/x86_64-win/A.vst3", payloadWith("{\"a\": 1}"));
    // No Resources folder holds a project.json here, so the payload is unpacked into a folder
    // directly below the cache.
    const std::string unpacked = projectDirForDll(withPayload, cache_);
    EXPECT_EQ(pathFromUtf8(unpacked).parent_path(), pathFromUtf8(cache_));
    EXPECT_TRUE(fs::exists(pathFromUtf8(unpacked + "/project.json")));

    // The changed letter case of both folder names checks that the bundle is recognised regardless
    // of case. The answer keeps the spelling of the given path.
    const std::string bare = dll("B.vst3/contents/X86_64-WIN/B.vst3");
    EXPECT_EQ(projectDirForDll(bare, cache_), slashed(temp_.file("B.vst3/contents/Resources")));
}

TEST_F(ProjectFolder, ClapDllWithANonAsciiNameUnpacksItsPayload) {
    const std::string module = dll("CLAP \u2603/Fuzz \u00c4.clap", payloadWith("{\"clap\": true}"));
    const std::string folder = projectDirForDll(module, cache_);
    EXPECT_EQ(pathFromUtf8(folder).parent_path(), pathFromUtf8(cache_));
    EXPECT_EQ(folder.find('\\'), std::string::npos) << folder;
    // rfind with position 0 can match only at the start, so a result of 0 means the folder name
    // begins with the DLL's name and a dash. u8string keeps the comparison in UTF-8, where
    // string() could depend on the system's code page.
    EXPECT_EQ(pathFromUtf8(folder).filename().u8string().rfind(u8"Fuzz \u00c4-", 0), 0u);
    const std::vector<unsigned char> json = readRegularFile(folder + "/project.json");
    EXPECT_EQ(std::string(json.begin(), json.end()), "{\"clap\": true}");

    // Without a payload: its own path, whose load reports the missing project.
    const std::string empty = dll("CLAP \u2603/Empty.clap");
    EXPECT_EQ(projectDirForDll(empty, cache_), empty);
}

TEST_F(ProjectFolder, ClapDllUsesItsPayloadEvenBesideAStrayResourcesFolder) {
    // CLAP/Fuzz.clap: its "bundle candidate" would be <temp>/Resources.
    project("Resources");
    // The DLL's parent folder is "CLAP" and not "x86_64-win", so inVst3Bundle is false and the
    // project.json two levels up is not considered.
    const std::string module = dll("CLAP/Fuzz.clap", payloadWith("{\"clap\": true}"));
    const std::string folder = projectDirForDll(module, cache_);
    EXPECT_EQ(pathFromUtf8(folder).parent_path(), pathFromUtf8(cache_));
    const std::vector<unsigned char> json = readRegularFile(folder + "/project.json");
    EXPECT_EQ(std::string(json.begin(), json.end()), "{\"clap\": true}");

    // Without a payload the stray folder is not taken either.
    const std::string empty = dll("CLAP/Empty.clap");
    EXPECT_EQ(projectDirForDll(empty, cache_), empty);
}

// The test program lies in no bundle and carries no payload, so the last choice remains, the
// module's own path. LOCALAPPDATA points into the temporary folder so that anything unpacked by
// mistake would show up there.
TEST_F(ProjectFolder, ThisProgramHasNoProjectAndNamesItself) {
    ScopedVariable localAppData(L"LOCALAPPDATA", temp_.file("local"));
    EXPECT_EQ(bundledProjectDir(), modulePath());
    EXPECT_FALSE(fs::exists(pathFromUtf8(temp_.file("local"))));
}

}  // namespace
}  // namespace orvane::plugin

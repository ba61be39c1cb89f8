// Preset folders, preset files and the log under paths with letters beyond
// ASCII: every path reaches Windows as UTF-16.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/project/file_read.h"
#include "engine/testing/temp_folder.h"
#include "plugin/presets/preset_store.h"
#include "plugin/product/log.h"
#include "plugin/win/testing/scoped_variable.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

using testing::ScopedVariable;

// Binary mode keeps line ends as they are on disk; text mode would hide a "\r". A file that cannot
// be opened reads as empty.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(WindowsPresets, NonAsciiFoldersAndFilesListSaveLoadAndDelete) {
    orvane::testing::TempFolder temp;
    const std::string profile = temp.path() + "/Zo\u00eb";
    ScopedVariable variable(L"USERPROFILE", profile);
    const std::string product = "\u97f3 Wid\u00e9n\u00e9r";  // a CJK letter and accents

    // A file put there by hand, as a person would copy one in.
    const fs::path folder = pathFromUtf8(profile) / L"Documents" / L"Orvane Examples" /
                            pathFromUtf8(product) / L"Presets";
    // The expected folder is put together here from UTF-16 parts, independently of the store, so a
    // wrongly converted name in the store cannot match it.
    fs::create_directories(folder);
    std::ofstream(folder / L"Caf\u00e9.ovpreset", std::ios::binary)
        << R"({"values":{"width":120}})";

    PresetStore store;
    store.setUserDir("Orvane Examples", product);
    ASSERT_EQ(store.presets().size(), 1u);
    // Last used before the save below, which changes the list this entry comes from.
    const Preset& listed = store.presets()[0];
    EXPECT_EQ(listed.name, "Caf\u00e9");  // the file's stem
    EXPECT_EQ(listed.values.at("width"), 120.0);
    EXPECT_EQ(PresetStore::readFile(listed.path).values.at("width"), 120.0);

    std::string error;
    // The result is an index into presets(), or negative with the reason in `error`.
    const int saved = store.saveUser("Zo\u00eb", {{"width", 80.0}}, error);
    ASSERT_GE(saved, 0) << error;
    EXPECT_TRUE(fs::exists(folder / L"Zo\u00eb.ovpreset"));
    EXPECT_EQ(PresetStore::readFile(store.presets()[static_cast<size_t>(saved)].path).name,
              "Zo\u00eb");
    EXPECT_EQ(store.presets().size(), 2u);
    // The index is still good because nothing has changed the list since the save.
    EXPECT_TRUE(store.removeUser(saved));
    EXPECT_FALSE(fs::exists(folder / L"Zo\u00eb.ovpreset"));
    EXPECT_EQ(store.presets().size(), 1u);
}

TEST(WindowsPresets, TheLogLivesUnderANonAsciiFolder) {
    orvane::testing::TempFolder temp;
    const std::string appData = temp.path() + "/Caf\u00e9";
    ScopedVariable variable(L"APPDATA", appData);
    logLine("hello \u00e9");
    // The temporary folder is new, so the log holds this one line, and the exact comparison also
    // shows that it ends in "\n" alone.
    EXPECT_EQ(readAll(pathFromUtf8(appData) / L"Orvane" / L"Logs" / L"plugin.log"),
              "hello \u00e9\n");
}

}  // namespace
}  // namespace orvane::plugin

// The Windows CLAP shell DLL as a host sees it: loaded by path from a folder
// with a non-ASCII name, its appended project unpacked into the user's cache,
// one block of audio, and its state saved and loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/packs/packs.h"
#include "engine/project/file_read.h"
#include "engine/testing/temp_folder.h"
#include "gui/testing/picture_agreement.h"
#include "gui/tools/png_file.h"
#include "plugin/clap/param_ids.h"
#include "plugin/payload/payload_format.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/recorder_project.h"

namespace orvane::plugin::testing {
namespace {

namespace fs = std::filesystem;

class WindowsShell : public ::testing::Test {
protected:
    void SetUp() override {
        // The payload cache and the log land in the test's own folder.
        SetEnvironmentVariableW(L"LOCALAPPDATA", pathFromUtf8(temp.file("local")).c_str());
        SetEnvironmentVariableW(L"APPDATA", pathFromUtf8(temp.file("roaming")).c_str());
        fs::create_directories(pathFromUtf8(temp.file("Pl\u00fcg-ins \u2603")));
        fs::copy_file(pathFromUtf8(ORVANE_WIN_CLAP), pathFromUtf8(clap));
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
        SetEnvironmentVariableW(L"APPDATA", nullptr);
    }

    orvane::testing::TempFolder temp;
    std::string clap = temp.file("Pl\u00fcg-ins \u2603/Widener \u00c4.clap");
};

TEST_F(WindowsShell, LoadsProcessesAndKeepsItsState) {
    {
        TestHost host;
        ASSERT_TRUE(host.load(clap)) << host.error();
        ASSERT_NE(host.descriptor(), nullptr);
        EXPECT_STREQ(host.descriptor()->id, "com.orvane.examples.widener");
        EXPECT_STREQ(host.descriptor()->name, "Widener");
        ASSERT_TRUE(host.createPlugin()) << host.error();

        // The project came from the payload, unpacked below %LOCALAPPDATA%.
        const fs::path bundles = pathFromUtf8(temp.file("local/Orvane/Bundles"));
        ASSERT_TRUE(fs::is_directory(bundles));
        int folders = 0;
        for (const auto& entry : fs::directory_iterator(bundles)) {
            ++folders;
            EXPECT_EQ(entry.path().filename().u8string().rfind(u8"Widener \u00c4-", 0), 0u);
            EXPECT_TRUE(fs::exists(entry.path() / ".complete"));
        }
        EXPECT_EQ(folders, 1);

        ASSERT_TRUE(host.activate(48000, 1, 256));
        TestHost::Block block;
        block.frames = 256;
        block.inputs = {{std::vector<float>(256), std::vector<float>(256)}};
        for (int i = 0; i < 256; ++i) {
            block.inputs[0][0][i] = 0.5f * std::sin(0.05f * i);
            block.inputs[0][1][i] = 0.25f * std::sin(0.03f * i);
        }
        block.outputs = {{std::vector<float>(256, 9.0f), std::vector<float>(256, 9.0f)}};
        EXPECT_EQ(host.process(block), kClapProcessContinue);
        float energy = 0;
        for (const auto& channel : block.outputs[0]) {
            for (float sample : channel) {
                ASSERT_TRUE(std::isfinite(sample));
                ASSERT_LT(std::fabs(sample), 2.0f);
                energy += sample * sample;
            }
        }
        EXPECT_GT(energy, 0.1f);
        host.deactivate();

        ASSERT_TRUE(host.loadState(R"({"params":{"volume":-12.5,"width":80}})"));
        double width = 0;
        ASSERT_TRUE(host.extension<ClapPluginParams>("clap.params")
                        ->getValue(host.plugin(), clapParamId("width"), &width));
        EXPECT_EQ(width, 80.0);
        std::string saved;
        ASSERT_TRUE(host.saveState(saved));
        EXPECT_EQ(saved,
                  R"({"orvane":1,"params":{"bass":2.0,"mix":100.0,"volume":-12.5,"width":80.0},)"
                  R"("product":"com.orvane.examples.widener"})");
    }
    // A second load finds the finished folder and writes nothing new.
    TestHost again;
    ASSERT_TRUE(again.load(clap)) << again.error();
    ASSERT_TRUE(again.createPlugin());
    int folders = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator(pathFromUtf8(temp.file("local/Orvane/Bundles"))))
        ++folders;
    EXPECT_EQ(folders, 1);
}

// The editor as a host opens it: in a Win32 window of the host's, at the
// project's size, showing what the Linux build draws of the project.
TEST_F(WindowsShell, OpensItsEditorInTheHostsWindow) {
    TestHost host;
    ASSERT_TRUE(host.load(clap)) << host.error();
    ASSERT_TRUE(host.createPlugin()) << host.error();
    const auto* gui = host.extension<ClapPluginGui>(clap_id::kGui);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->isApiSupported(host.plugin(), clap_id::kWindowWin32, false));
    EXPECT_FALSE(gui->isApiSupported(host.plugin(), clap_id::kWindowX11, false));
    ASSERT_TRUE(gui->create(host.plugin(), clap_id::kWindowWin32, false));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->getSize(host.plugin(), &width, &height));
    EXPECT_EQ(width, 600u);
    EXPECT_EQ(height, 320u);

    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    ClapWindow window{};
    window.api = clap_id::kWindowWin32;
    window.win32 = parent;
    ASSERT_TRUE(gui->setParent(host.plugin(), &window));
    ASSERT_TRUE(gui->show(host.plugin()));
    HWND editor = FindWindowExW(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(editor, nullptr);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 320);
    // The host's message loop runs for a while: the editor's timer renders and paints.
    for (const DWORD end = GetTickCount() + 150; GetTickCount() < end;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(5);
    }
    // It shows what Linux draws of the same project (the examples' effect).
    int w = 0, h = 0;
    const std::vector<std::uint32_t> reference = orvane::gui::testing::rgbWords(
        orvane::gui::readRgbaPng(std::string(ORVANE_HOST_SNAPSHOTS) + "/effect@1.png", w, h));
    ASSERT_EQ(w, 600);
    HDC dc = GetDC(editor);
    for (POINT at :
         {POINT{0, 0}, POINT{40, 30}, POINT{300, 160}, POINT{120, 185}, POINT{599, 319}}) {
        const COLORREF shown = GetPixel(dc, at.x, at.y);
        const std::uint32_t expected = reference[static_cast<std::size_t>(at.y) * 600 + at.x];
        EXPECT_NEAR(GetRValue(shown), (expected >> 16) & 0xFF, 8) << at.x << "," << at.y;
        EXPECT_NEAR(GetGValue(shown), (expected >> 8) & 0xFF, 8) << at.x << "," << at.y;
        EXPECT_NEAR(GetBValue(shown), expected & 0xFF, 8) << at.x << "," << at.y;
    }
    ReleaseDC(editor, dc);
    gui->destroy(host.plugin());
    EXPECT_FALSE(IsWindow(editor));
    DestroyWindow(parent);
}

// A Windows export carries the module packs its project uses in the payload's
// "packs" folder: the plug-in plays them on a PC whose user has no packs.
TEST_F(WindowsShell, PlaysAPackModuleThatCameInItsOwnPayload) {
    fs::create_directories(pathFromUtf8(temp.file("roaming/Orvane/Packs")));
    const std::string shell = readText(ORVANE_WIN_CLAP);
    const std::string marked = temp.file("Pl\u00fcg-ins \u2603/Marked.clap");
    writeText(pathFromUtf8(marked),
              std::string(withoutPayload(shell)) +
                  encodePayload({{"project.json", kRecorderProject},
                                 {std::string("packs/chorus-marker-") + packAbi() + ".dll",
                                  readText(ORVANE_TEST_PACK_CHORUS_MARKER)}}));
    TestHost host;
    ASSERT_TRUE(host.load(marked)) << host.error();
    ASSERT_TRUE(host.createPlugin()) << host.error();
    ASSERT_TRUE(host.activate(48000, 1, 256));
    TestHost::Block block;
    block.frames = 64;
    block.inputs = {{std::vector<float>(64), std::vector<float>(64)}};
    block.outputs = {{std::vector<float>(64), std::vector<float>(64)}};
    EXPECT_EQ(host.process(block), kClapProcessContinue);
    // The marker pack's chorus writes 4 to every sample; the stand-in for a
    // missing pack would pass the silent input on.
    EXPECT_EQ(block.outputs[0][0][10], 4.0f);
    EXPECT_EQ(block.outputs[0][1][63], 4.0f);
}

TEST_F(WindowsShell, ExportsOnlyTheClapEntry) {
    HMODULE module = LoadLibraryW(pathFromUtf8(clap).c_str());
    ASSERT_NE(module, nullptr);
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    ASSERT_EQ(exports->NumberOfNames, 1u);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    EXPECT_STREQ(reinterpret_cast<const char*>(base + names[0]), "clap_entry");
    FreeLibrary(module);
}

}  // namespace
}  // namespace orvane::plugin::testing

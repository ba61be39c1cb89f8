// A font fetched from the service and installed into a project draws text:
// the stand-in serves DejaVu Sans, and the GUI C interface loads a layout
// that maps the font key to the installed file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/testing/temp_folder.h"
#include "studio/cabi/orvane_cabi.h"
#include "studio/cabi/testing/taken_text.h"
#include "studio/src/fonts/fonts.h"
#include "studio/src/fonts/names.h"
#include "studio/src/fonts/testing/font_stand_in.h"

namespace orvane_studio::fonts {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using cabi::testing::take;

// Builds a project whose graph only passes its input to its output, so a load depends mostly on
// the GUI part. The same font_key is written into the "fonts" map and into the text layer, because
// the layer finds its file through that key.
std::string project_text(const std::string& font_key, const std::string& file) {
    // The JSON library makes an object of a brace list whose entries are all pairs starting with a
    // string, and an array of other lists. So {{font_key, file}} becomes an object with one
    // member, while {160, 60} stays an array.
    return Json{
        {"orvane", 0},
        {"product", {{"id", "com.example.fonts"}, {"name", "Fonts"}, {"vendor", "Ex"}}},
        {"graph",
         {{"nodes", {{{"id", "in"}, {"type", "input"}}, {{"id", "out"}, {"type", "output"}}}},
          {"connections", {"in -> out"}}}},
        {"gui",
         {{"size", {160, 60}},
          {"background", "#000000"},
          {"fonts", {{font_key, file}}},
          {"layers",
           {{{"type", "text"},
             {"text", "HHHH"},
             {"size", 30},
             {"color", "#ffffff"},
             {"font", font_key},
             {"w", 160},
             {"h", 60}}}}}}}
        .dump();
}

TEST(FetchedFont, DrawsTheTextLayer) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string dejavu{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A missing file leaves the stream failed and the string empty, so this stops the test before
    // an empty body is served as a font.
    ASSERT_GT(dejavu.size(), 1000u) << "fonts-dejavu-core is installed";
    orvane::testing::TempFolder folder;
    fonts::testing::FontStandIn stand_in;
    stand_in.set_css({"src: url({files}/DejaVuSans.ttf) format('truetype');"});
    stand_in.set_file("DejaVuSans.ttf", dejavu);
    FontService service;
    service.css_base = stand_in.base();
    service.cache = fs::path(folder.path()) / "cache";
    const fs::path project = fs::path(folder.path()) / "project";
    const auto relative = install(service, project, "Open Sans", "700i");
    ASSERT_TRUE(relative.ok()) << relative.error();
    // This gives "Open Sans 700 italic". The served file is upright DejaVu Sans, so the key works
    // as a label and need not match the font's own name or style.
    const std::string key = font_key("Open Sans", "700i");

    ov_engine* engine = ov_engine_create();
    ov_gui* gui = ov_gui_create(engine);
    ASSERT_NE(gui, nullptr);
    const std::string text = project_text(key, relative.value());
    EXPECT_EQ(take(ov_engine_load(engine, text.c_str(), project.c_str())), std::nullopt);
    EXPECT_EQ(take(ov_gui_load(gui, text.c_str(), project.c_str())), std::nullopt);
    const uint8_t* rgba = ov_gui_render(gui, 160, 60);
    ASSERT_NE(rgba, nullptr);
    int lit = 0;
    // Each pixel takes four bytes, and i * 4 is the red byte of pixel i. White text on black makes
    // red a measure of coverage, so this counts pixels more than half lit, out of 9600.
    for (int i = 0; i < 160 * 60; ++i) lit += rgba[i * 4] > 128;
    EXPECT_GT(lit, 100) << "the text layer draws in the fetched font";

    // The same layout over a file that is no font is refused: the font is read.
    std::ofstream(project / "assets" / "fonts" / "Not-a-font.ttf") << std::string(2000, 'x');
    // The temporary string behind c_str() lives until the end of the full expression, which covers
    // the whole call.
    const auto refused = take(ov_gui_load(
        gui, project_text(key, "assets/fonts/Not-a-font.ttf").c_str(), project.c_str()));
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("cannot load font"), std::string::npos) << *refused;
    ov_gui_destroy(gui);
    ov_engine_destroy(engine);
}

// The preview reads a font of the cache by its absolute path only once the cache is allowed,
// and still nothing outside it.
TEST(FetchedFont, ThePreviewReadsTheCacheItIsAllowed) {
    orvane::testing::TempFolder folder;
    const fs::path cache = fs::path(folder.path()) / "cache";
    const fs::path project = fs::path(folder.path()) / "project";
    fs::create_directories(cache / "Open Sans");
    fs::create_directories(project);
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", cache / "Open Sans" / "a.ttf");
    // The copy beside the cache is a valid font, so a refusal of it can only come from where it
    // lies.
    fs::copy_file(cache / "Open Sans" / "a.ttf", fs::path(folder.path()) / "beside.ttf");

    ov_engine* engine = ov_engine_create();
    ov_gui* gui = ov_gui_create(engine);
    ASSERT_NE(gui, nullptr);
    const auto load = [&](const fs::path& file) {
        return take(ov_gui_load(gui, project_text("Open Sans 400", file.string()).c_str(),
                                project.c_str()));
    };
    const fs::path cached = cache / "Open Sans" / "a.ttf";
    // Loaded before any folder is allowed: the refusal must name the absolute path, which shows
    // that it is not about the font's content.
    const auto before = load(cached);
    ASSERT_TRUE(before);
    EXPECT_NE(before->find("absolute path"), std::string::npos) << *before;

    ov_gui_allow_font_folder(gui, cache.c_str());
    EXPECT_EQ(load(cached), std::nullopt);
    const uint8_t* rgba = ov_gui_render(gui, 160, 60);
    ASSERT_NE(rgba, nullptr);
    int lit = 0;
    for (int i = 0; i < 160 * 60; ++i) lit += rgba[i * 4] > 128;
    EXPECT_GT(lit, 100) << "the cached font draws";
    // A sibling of the cache, a path that begins with the cache folder but leaves it through "..",
    // and the folder itself. Comparing only the start of the path text would let the second one
    // through.
    for (const fs::path& outside :
         {fs::path(folder.path()) / "beside.ttf", cache / ".." / "beside.ttf", cache}) {
        const auto refused = load(outside);
        EXPECT_TRUE(refused) << outside;
    }
    // A null folder withdraws the permission, so the path that loaded above is refused again.
    ov_gui_allow_font_folder(gui, nullptr);
    EXPECT_TRUE(load(cached)) << "allowing none again";
    ov_gui_destroy(gui);
    ov_engine_destroy(engine);
}

}  // namespace
}  // namespace orvane_studio::fonts

// Project thumbnails: the cache names, the picture's size, and the cache's
// life over projects made from the templates in a temporary HOME.
#include "studio/src/thumbs/thumbs.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "studio/src/engine/engine.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/library/templates/create_project.h"
#include "studio/src/library/testing/projects_home.h"
#include "studio/src/thumbs/siphash.h"

namespace orvane_studio::thumbs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct HashCase {
    std::string text;
    const char* key;  // Python 3.11's hash(text + b"\xff") under PYTHONHASHSEED=0, as 64 bits
};

// The literal with the two hex escapes is split in two because the second escape would otherwise
// run on into the letters b and e.
TEST(Thumbnails, KeysAreSipHash13OfTheFolderTextAndOneFFByte) {
    // An independent SipHash-1-3 with zero keys: Python 3.11 hashes bytes with
    // it; with PYTHONHASHSEED=0 both keys are zero.
    const std::vector<HashCase> cases = {
        {"/p/x", "d5268fdcd6de0d20"},
        {"/p/x/", "7aa3bec73f3a13a6"},
        {"", "30406ea523c53def"},
        {"/home/a/Music/Orvane/Projects/Bass", "f2ac88ee7465e5d0"},
        {"/p/\xc3\xbc"
         "ber 2",
         "89c9ce9533c01d39"},
    };
    // A set drops duplicates, so its size equals the number of cases only if all the keys differ.
    std::set<std::string> keys;
    for (const HashCase& c : cases) {
        EXPECT_EQ(key_of(c.text), c.key) << c.text;
        keys.insert(key_of(c.text));
    }
    EXPECT_EQ(keys.size(), cases.size()) << "a trailing slash gives another key";
    EXPECT_EQ(hex16(0x1f), "000000000000001f");
}

struct SizeCase {
    std::uint32_t requested;
    float design_width, design_height;
    std::uint32_t width, height;
};

TEST(Thumbnails, TheWidthIsKeptWithinLimitsAndTheHeightInProportion) {
    // At 600 x 400 a width of 16 gives 10.67, rounded to 11, and 2048 gives 1365.33, rounded to
    // 1365. The last three cases reach the limits on the height: 5600 is cut to twice 560, 0.016
    // rounds to 0 and is raised to 1, and the huge ratio saturates the 32-bit conversion before
    // being cut to 4096.
    const std::vector<SizeCase> cases = {
        {0, 600, 400, 16, 11},     {1, 600, 400, 16, 11},
        {16, 600, 400, 16, 11},    {5000, 600, 400, 2048, 1365},
        {560, 600, 400, 560, 373}, {560, 100, 1000, 560, 1120},
        {16, 1000, 1, 16, 1},      {4294967295u, 1, 1e30f, 2048, 4096},
    };
    for (const SizeCase& c : cases) {
        const Size size = render_size(c.requested, c.design_width, c.design_height);
        EXPECT_EQ(size.width, c.width) << c.requested << " " << c.design_width;
        EXPECT_EQ(size.height, c.height) << c.requested << " " << c.design_width;
    }
}

// Each byte is widened before its shift, so a high top byte does not land in the sign bit of an
// int. The caller makes sure four bytes exist from that position on.
std::uint32_t be32(const Bytes& png, std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
           std::uint32_t{png[at + 2]} << 8 | png[at + 3];
}

// The size in the IHDR chunk of the PNG bytes.
Size png_size(const Bytes& png) {
    // The signature takes 8 bytes and the chunk's length and type 8 more, so the width starts at
    // 16 and the height at 20. Shorter input yields 0 x 0, which makes the size checks fail
    // instead of reading past the end.
    if (png.size() < 24) return {0, 0};
    return {be32(png, 16), be32(png, 20)};
}

// Creates projects from templates, edits their project.json, asks for pictures and lists what the
// cache then holds. GoogleTest builds a new fixture object, and with it a new home, for each test.
// Edits go through rewrite, because the cache recognises a changed project by its modification
// time alone.
class ThumbnailCache : public ::testing::Test {
protected:
    library::testing::ProjectsHome home;

    fs::path create(const char* template_id, const std::string& name) {
        library::Result<std::string> made = library::create_project(template_id, name, "Me");
        EXPECT_TRUE(made.ok()) << made.error();
        // After a failed creation the test carries on with an empty path, the failure already
        // being recorded.
        return made.ok() ? fs::path(made.value()) : fs::path();
    }

    // The project's GUI size set to width x height.
    static void set_size(const fs::path& dir, float width, float height) {
        std::ifstream in(dir / "project.json");
        Json project = Json::parse(in);
        project["gui"]["size"] = {width, height};
        // Writing through rewrite also changes the time, so a picture cached at the old size no
        // longer matches.
        rewrite(dir, project.dump(2));
    }

    // project.json replaced by `text`, with a modification time that differs
    // from the one before.
    static void rewrite(const fs::path& dir, const std::string& text) {
        // Two writes in quick succession can get the same timestamp. The cache name would then
        // stay the same and the old picture would be answered, so the time is moved on by a second
        // in that case.
        const FileTime before = modified(dir / "project.json");
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the time is read again.
        std::ofstream(dir / "project.json", std::ios::binary | std::ios::trunc) << text;
        if (modified(dir / "project.json") == before) {
            fs::last_write_time(dir / "project.json", fs::last_write_time(dir / "project.json") +
                                                          std::chrono::seconds(1));
        }
    }

    static Bytes picture(const fs::path& dir, std::uint32_t width) {
        auto made = thumbnail(dir.string(), width);
        // The streamed message is evaluated only when the expectation fails; on success the
        // variant holds no string, and std::get would throw.
        EXPECT_TRUE(std::holds_alternative<Bytes>(made)) << std::get<std::string>(made);
        return std::holds_alternative<Bytes>(made) ? std::get<Bytes>(made) : Bytes();
    }

    // Takes the folder as text so that a test can pass one with a NUL byte in it.
    static std::string error(const std::string& dir, std::uint32_t width) {
        auto made = thumbnail(dir, width);
        EXPECT_TRUE(std::holds_alternative<std::string>(made));
        return std::holds_alternative<std::string>(made) ? std::get<std::string>(made) : "";
    }

    // The names in the cache folder.
    static std::set<std::string> cached() {
        std::set<std::string> names;
        // With an error code, a cache folder that does not exist gives an empty listing instead of
        // an exception.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(cache_dir(), ec))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(ThumbnailCache, WidthsAreClampedAndEachRequestedWidthHasItsOwnName) {
    const fs::path dir = create("timbre", "Pad");
    EXPECT_EQ(cache_dir(), home.home() / ".cache" / "Orvane" / "Thumbnails");
    const struct {
        std::uint32_t requested, width;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {5000, 2048}};
    for (const auto& c : cases) {
        const Bytes png = picture(dir, c.requested);
        EXPECT_EQ(png_size(png).width, c.width) << c.requested;
        // Built from the same inputs thumbnail uses, with the width as requested and not as
        // clamped.
        const std::string name = cache_name(dir.string(), modified(dir / "project.json"),
                                            modified("/proc/self/exe"), c.requested);
        // Storing a picture first deletes the files with the project's key, so the previous
        // width's picture is gone each time.
        EXPECT_EQ(cached(), std::set<std::string>{name}) << "only the latest picture stays";
    }
    const auto name = [&](std::uint32_t w) {
        return cache_name(dir.string(), modified(dir / "project.json"), modified("/proc/self/exe"),
                          w);
    };
    // Both requests are drawn 16 pixels wide, yet the stamp hashes the requested widths 0 and 1.
    EXPECT_NE(name(0), name(1));
    // 17 characters are the 16 digits of the key and the dash.
    EXPECT_EQ(name(0).substr(0, 17), key_of(dir.string()) + "-");
}

TEST_F(ThumbnailCache, TheDesignSizeGivesTheHeight) {
    const fs::path dir = create("timbre", "Sized");
    const struct {
        float w, h;
        std::uint32_t requested;
        Size expected;
    } cases[] = {{600, 400, 560, {560, 373}}, {100, 1000, 560, {560, 1120}}};
    for (const auto& c : cases) {
        // The new size changes project.json, so the request below is rendered and not answered
        // from the cache.
        set_size(dir, c.w, c.h);
        const Bytes png = picture(dir, c.requested);
        EXPECT_EQ(png_size(png).width, c.expected.width);
        EXPECT_EQ(png_size(png).height, c.expected.height);
        png_image image;
        // libpng's simplified API expects a zeroed structure with the version filled in before the
        // first call.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        png_image_free(&image);
        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            std::uint32_t rgba;
            // Copies one pixel into an integer without an aliasing or alignment problem. Byte
            // order does not matter, as the values are only compared for being different.
            std::memcpy(&rgba, &pixels[i], 4);
            colours.insert(rgba);
        }
        EXPECT_GT(colours.size(), 10u) << "the interface is drawn, not a plain fill";
    }
}

TEST_F(ThumbnailCache, ARepeatAnswersTheCachedFileUntilProjectJsonChanges) {
    const fs::path dir = create("timbre", "Keys");
    const Bytes first = picture(dir, 280);
    ASSERT_EQ(cached().size(), 1u);
    const fs::path file = cache_dir() / *cached().begin();
    // The cached file is answered as it is, without a render: marked bytes come back.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "marked";
    // The marked text is no PNG, which shows that a cached file is returned without being decoded.
    EXPECT_EQ(picture(dir, 280), (Bytes{'m', 'a', 'r', 'k', 'e', 'd'}));
    // A changed asset leaves the stamp alone.
    std::ofstream(dir / "assets" / "extra.txt") << "new";
    // The stamp covers the times of project.json and the studio and the width, so files under
    // assets play no part in it.
    EXPECT_EQ(picture(dir, 280), (Bytes{'m', 'a', 'r', 'k', 'e', 'd'}));
    // Touching project.json renders again and deletes the old file.
    fs::last_write_time(dir / "project.json",
                        fs::last_write_time(dir / "project.json") + std::chrono::seconds(5));
    // The new time leads to another file name, so the marked file is missed; the fresh render
    // gives the same bytes as the first.
    EXPECT_EQ(picture(dir, 280), first);
    // The old file shares the project's key, the part of the name by which outdated pictures are
    // found.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(cached().size(), 1u);
}

TEST_F(ThumbnailCache, AnotherWidthReplacesTheProjectsPictureButNotOthers) {
    const fs::path a = create("timbre", "A");
    const fs::path b = create("analog", "B");
    picture(b, 100);
    picture(a, 560);
    // Replaces the picture of width 560 just made, leaving one file for each project.
    picture(a, 280);
    const std::set<std::string> names = cached();
    ASSERT_EQ(names.size(), 2u);
    // Has the project's key in front but is no picture name, so only deletion by prefix can remove
    // it.
    std::ofstream(cache_dir() / (key_of(a.string()) + "-leftover.tmp")) << "x";
    // This has to miss the cache, since a hit returns before anything is deleted. It does, because
    // storing width 280 removed the earlier 560 picture.
    picture(a, 560);
    std::set<std::string> after = cached();
    EXPECT_EQ(after.size(), 2u) << "the leftover temporary file went too";
    EXPECT_EQ(after.count(cache_name(a.string(), modified(a / "project.json"),
                                     modified("/proc/self/exe"), 560)),
              1u);
    // The other project's key differs, so its picture outlives each replacement above.
    EXPECT_EQ(after.count(cache_name(b.string(), modified(b / "project.json"),
                                     modified("/proc/self/exe"), 100)),
              1u);
}

TEST_F(ThumbnailCache, AProjectTheEngineRefusesStillGetsAPicture) {
    // The GUI binds to no parameter, so it loads without the engine's.
    const fs::path dir = create("blank", "Broken");
    std::ifstream in(dir / "project.json");
    Json project = Json::parse(in);
    // Gives the graph a node type the engine is expected to refuse.
    project["graph"]["nodes"].push_back({{"id", "bad"}, {"type", "no-such-module"}});
    // A single rectangle bound to no parameter. In the JSON library's brace lists, pairs that
    // start with a string become an object, and the braces around that object make the array of
    // layers.
    project["gui"] = {{"size", {300, 200}},
                      {"layers", {{{"type", "rect"}, {"w", 100}, {"h", 50}, {"fill", "#ff0000"}}}}};
    rewrite(dir, project.dump(2));
    // The engine's refusal is dropped once the GUI has loaded, so a picture comes back and not an
    // error.
    EXPECT_EQ(png_size(picture(dir, 200)).width, 200u);
}

TEST_F(ThumbnailCache, AGraphTheEngineRefusesIsTheErrorWhenTheLookNeedsIt) {
    // The look binds the template's controls: without the engine's graph it
    // cannot load, and the graph's fault is what the page must see.
    const fs::path dir = create("drive", "Miswired");
    std::ifstream in(dir / "project.json");
    Json project = Json::parse(in);
    project["graph"]["connections"].push_back("saturator -> out");
    project["gui"] = {{"size", {300, 200}},
                      {"layers", {{{"type", "knob"}, {"param", "drive"}, {"w", 60}, {"h", 60}}}}};
    rewrite(dir, project.dump(2));
    // A separate engine loads the same text from the same folder, to learn the message thumbnail
    // should pass on.
    engine::Engine engine;
    const std::optional<std::string> refused = engine.load(project.dump(2), dir.string());
    ASSERT_TRUE(refused.has_value());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the index open.
    EXPECT_EQ(refused->rfind("$.graph.connections[", 0), 0u) << *refused;
    EXPECT_EQ(error(dir.string(), 200), *refused) << "not the look's error";
}

TEST_F(ThumbnailCache, Errors) {
    const fs::path dir = create("timbre", "E");
    // A missing folder shows up when project.json is read, after the cache has been tried without
    // a match.
    EXPECT_EQ(error((home.projects() / "missing").string(), 200),
              "No such file or directory (os error 2)");
    // The explicit length of 2 keeps the NUL and the x; built from the literal alone, the string
    // would be empty and the folder valid.
    EXPECT_EQ(error(dir.string() + std::string("\0x", 2), 200), "Invalid argument (os error 22)");
    set_size(dir, 10, 10);
    EXPECT_EQ(error(dir.string(), 200), "$.gui.size: must be at least 50 x 50");
    rewrite(dir, "{x");
    // Only the beginning is compared, leaving the parser's own wording open.
    EXPECT_EQ(error(dir.string(), 200).rfind("project.json is not valid JSON: ", 0), 0u);
    // Only a successful render is stored, and each request in this test failed.
    EXPECT_TRUE(cached().empty()) << "errors leave nothing in the cache";
}

TEST_F(ThumbnailCache, ACacheFolderThatCannotBeMadeStillGivesThePicture) {
    const fs::path dir = create("timbre", "NoCache");
    fs::create_directories(home.home() / ".cache");
    // A plain file where the folder should be makes creating the directories fail, so storing
    // gives up quietly.
    std::ofstream(home.home() / ".cache" / "Orvane") << "a file in the folder's place";
    const Bytes first = picture(dir, 64);
    EXPECT_EQ(png_size(first).width, 64u);
    // Nothing was stored by the first request, so equal bytes here mean that two separate renders
    // agree.
    EXPECT_EQ(picture(dir, 64), first) << "rendered again, the same";
}

TEST(ThumbnailFolders, WithoutACacheFolderThePerUserTemporaryFolderServes) {
    // Declared before the environment so that it is destroyed after it.
    orvane::testing::TempFolder tmp;
    testing::FolderEnv env({{"TMPDIR", tmp.path()}});
    // The user id in the folder name keeps the users of a shared temporary folder apart.
    const fs::path expected =
        fs::path(tmp.path()) / ("orvane-" + std::to_string(::getuid())) / "Orvane" / "Thumbnails";
    EXPECT_EQ(cache_dir(), expected);
}

TEST(ThumbnailFolders, ModifiedIsZeroForWhatCannotBeRead) {
    orvane::testing::TempFolder tmp;
    EXPECT_EQ(modified(tmp.file("none")), 0u);
    const std::string file = tmp.write("f", {1});
    fs::last_write_time(
        file, fs::file_time_type::clock::from_sys(std::chrono::sys_time<std::chrono::nanoseconds>(
                  std::chrono::sys_days{std::chrono::year{1960} / 1 / 1})));
    // A time before 1970 has negative seconds, which the unsigned result cannot hold, so it is
    // reported as 0.
    EXPECT_EQ(modified(file), 0u) << "before 1970";
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(
                                  std::chrono::sys_time<std::chrono::nanoseconds>(
                                      std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}) +
                                  std::chrono::nanoseconds(5)));
    // 1577836800 seconds times 1000000000, plus the 5 nanoseconds set above; the final 5 shows
    // that the fraction of a second is kept. The value still fits in 64 bits.
    EXPECT_EQ(static_cast<std::uint64_t>(modified(file)), 1577836800000000005ull);
    // This time is part of each cache name, and a constant 0 would leave pictures of an older
    // studio in use.
    EXPECT_GT(modified("/proc/self/exe"), 0u);
}

}  // namespace
}  // namespace orvane_studio::thumbs

// The page built into the studio: every file of the page build, and only
// those, each decompressing to the built bytes; index.html loads only files
// of the table; other paths find nothing.
#include "studio/src/main/context/page_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "studio/src/main/context/context.h"

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;

// Compares the page compiled into the studio with the page build's folder on disk, which
// ORVANE_PAGE_DIST names. The expected keys come from walking that folder, and the actual ones
// from page_files(); find_page then decodes an entry for comparison with the file read here. Later
// cases follow the references inside the decoded HTML, scripts and stylesheet back into the table,
// so a missing asset fails here and not as a blank window. The last case reaches the same table
// through the studio's context.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> built_files() {
    std::set<std::string> paths;
    // Keys are the relative path with forward slashes and a leading slash, so fonts/a.woff2 in the
    // folder becomes /fonts/a.woff2, the form the table uses.
    for (const auto& entry : fs::recursive_directory_iterator(ORVANE_PAGE_DIST))
        if (entry.is_regular_file())
            paths.insert("/" + fs::relative(entry.path(), ORVANE_PAGE_DIST).generic_string());
    return paths;
}

TEST(PageTable, HoldsTheThirteenBuiltFilesByteForByte) {
    // Comparing sets ignores the table's order and reports a missing file as well as an extra one.
    std::set<std::string> keys;
    for (const PageFile& file : page_files()) keys.insert(std::string(file.path));
    EXPECT_EQ(keys, built_files());
    EXPECT_EQ(keys.size(), 13u) << "index.html, the first screen's script, the editor's script, "
                                   "their runtime, the request worker, four language tables, the "
                                   "stylesheet, two fonts, the logo";
    for (const PageFile& file : page_files()) {
        const std::optional<PageAnswer> answer = find_page(page_files(), file.path);
        ASSERT_TRUE(answer) << file.path;
        // The leading slash has to go: joining a path with an absolute one drops the left side,
        // and the read would start at the file system's root.
        const std::string built = read(fs::path(ORVANE_PAGE_DIST) / file.path.substr(1));
        EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()), built) << file.path;
        // Data that is compressed already, such as woff2, can grow slightly, so a small margin is
        // allowed: a file of 100 bytes may take up to 115.
        EXPECT_LT(file.brotli.size(), file.size + 16) << file.path;
    }
}

TEST(PageTable, AnswersFilesWithTheirTypes) {
    struct Case {
        const char* path;
        const char* type;
    };
    // "/" stands for index.html, and a query or fragment is ignored in the lookup; neither form is
    // a key of the table.
    for (const Case c : {Case{"/", "text/html; charset=utf-8"},
                         Case{"/index.html?x=1#top", "text/html; charset=utf-8"},
                         Case{"/logo.svg", "image/svg+xml"},
                         Case{"/fonts/SchibstedGrotesk-latin.woff2", "font/woff2"},
                         Case{"/fonts/SchibstedGrotesk-latin-ext.woff2", "font/woff2"}}) {
        const std::optional<PageAnswer> answer = find_page(page_files(), c.path);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->content_type, c.type) << c.path;
    }
}

TEST(PageTable, IndexNamesOnlyFilesOfTheTable) {
    const std::optional<PageAnswer> index = find_page(page_files(), "/index.html");
    ASSERT_TRUE(index);
    const std::string html(index->body.begin(), index->body.end());
    // Group 1 is the attribute and group 2 the path; the loop needs both, since a script counts as
    // run through src but not through href.
    const std::regex reference(R"re((src|href)="([^"]+)")re");
    int scripts = 0;
    int sheets = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), reference);
         it != std::sregex_iterator(); ++it) {
        // Looked up exactly as written, so a reference without its leading slash would find
        // nothing.
        const std::string path = (*it)[2];
        EXPECT_TRUE(find_page(page_files(), path)) << path << " is not in the table";
        // A script it runs; the scripts it imports at once are named to be fetched early.
        scripts += (*it)[1] == "src" && path.ends_with(".js");
        sheets += path.ends_with(".css");
    }
    // A second script or stylesheet would still resolve in the table, so the counts are checked
    // separately.
    EXPECT_EQ(scripts, 1);
    EXPECT_EQ(sheets, 1);
    // The first screen's font, and the script's own imports, are fetched while the script starts.
    EXPECT_NE(html.find(R"(rel="modulepreload")"), std::string::npos);
    EXPECT_NE(html.find(R"(rel="preload")"), std::string::npos);
    EXPECT_NE(html.find(R"(href="/fonts/SchibstedGrotesk-latin.woff2")"), std::string::npos);
    // The scripts import only scripts of the table, among them the editor's.
    const std::regex import(R"re("\./([\w-]+\.js)")re");
    // Without this count the loop would pass just as well if the pattern matched nothing.
    int imports = 0;
    for (const PageFile& file : page_files()) {
        if (!file.path.ends_with(".js")) continue;
        const auto script = find_page(page_files(), file.path);
        const std::string text(script->body.begin(), script->body.end());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), import);
             it != std::sregex_iterator(); ++it, ++imports) {
            // Names such as ./x.js are relative to the importing script, and the scripts sit under
            // /assets/.
            const std::string path = "/assets/" + std::string((*it)[1]);
            EXPECT_TRUE(find_page(page_files(), path)) << path << " is not in the table";
        }
    }
    EXPECT_GE(imports, 2);
    // The stylesheet names the fonts by their table keys.
    for (const PageFile& file : page_files()) {
        if (!file.path.ends_with(".css")) continue;
        const auto css = find_page(page_files(), file.path);
        const std::string text(css->body.begin(), css->body.end());
        // The text must match to the letter, unquoted and absolute, because a browser would
        // resolve a relative url against the stylesheet's folder.
        EXPECT_NE(text.find("url(/fonts/SchibstedGrotesk-latin.woff2)"), std::string::npos);
        EXPECT_NE(text.find("url(/fonts/SchibstedGrotesk-latin-ext.woff2)"), std::string::npos);
    }
}

TEST(PageTable, PathsOutsideTheTableFindNothing) {
    // Paths are matched without being tidied: dot-dot steps, doubled slashes and trailing slashes
    // are not resolved, a folder has no answer, and the empty path is not treated as "/".
    for (const char* path : {"/nothing.js", "/index.htm", "/fonts/", "/../index.html", "/logo.svg/",
                             "//index.html", "index.html", ""}) {
        EXPECT_FALSE(find_page(page_files(), path)) << path;
    }
}

TEST(PageTable, TheStudioContextServesTheTable) {
    const Context context = main::inner();
    // The page member is called further down, so it has to be set first.
    ASSERT_TRUE(context.page);
    EXPECT_EQ(context.version, "1.0.1");
    EXPECT_EQ(context.window.width, 1360);
    EXPECT_EQ(context.window.height, 860);
    EXPECT_EQ(context.window.min_width, 1080);
    EXPECT_EQ(context.window.min_height, 680);
    EXPECT_TRUE(context.page("/logo.svg"));
    EXPECT_FALSE(context.page("/missing"));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(context.updater.endpoint.rfind("https://", 0), 0u);
    EXPECT_TRUE(context.updater.endpoint.ends_with("/download/latest.json"));
}

}  // namespace
}  // namespace orvane_studio

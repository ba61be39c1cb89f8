// The template tree, the template list and project creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "studio/src/library/projects/project_files.h"
#include "studio/src/library/templates/create_project.h"
#include "studio/src/library/templates/template_list.h"
#include "studio/src/library/testing/projects_home.h"

namespace orvane_studio::library {
namespace {

namespace fs = std::filesystem;
using testing::ProjectsHome;

// Reads in binary, so the comparisons below are byte for byte. A file that cannot be opened reads
// as an empty string instead of failing the test.
std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ^com\.orvane\.user\.<slug>\.[1-9a-f][0-9a-f]{0,7}$
bool is_user_id(const std::string& id, const std::string& slug) {
    // compare() clamps its range to the length of the id, so an id shorter than the prefix
    // compares unequal and returns here. That keeps the substr() below within the string.
    const std::string prefix = "com.orvane.user." + slug + ".";
    if (id.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string number = id.substr(prefix.size());
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    // The number has one to eight lowercase hex digits and no leading zero: "5f34dad" passes,
    // while "05f34dad" and a lone "0" do not.
    return !number.empty() && number.size() <= 8 && number[0] != '0' &&
           std::all_of(number.begin(), number.end(), hex);
}

// ^[A-Z][a-z]{3}$
bool is_subtype(const std::string& code) {
    // The size test comes first because code[0] and begin() + 1 need a string that is not empty.
    return code.size() == 4 && code[0] >= 'A' && code[0] <= 'Z' &&
           std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// 2023-11-14 22:13:20.123456789 UTC and process 4242; worked out by hand from
// the rule: id number 71426e62, subtype Owsg.
IdentitySource fixed_source() {
    // The clock is a function that returns the same instant on each call, and 4242 takes the place
    // of the process number. The nanosecond count converts without a cast only where system_clock
    // ticks in nanoseconds, as it does in libstdc++.
    return {[] {
                return std::chrono::system_clock::time_point(
                    std::chrono::nanoseconds(1'700'000'000'123'456'789LL));
            },
            4242};
}

// Runs on the compiled-in tree, so adding, renaming or removing a template folder means changing
// the lists here. The positions used further down (2 for "drive", 3 for "empty-instrument") follow
// from the sorted order.
TEST(TemplateList, TheTenTemplatesSortedWithTheirKind) {
    const std::vector<TemplateEntry> list = list_templates();
    std::vector<std::string> ids, instruments;
    for (const TemplateEntry& entry : list) {
        ids.push_back(entry.id);
        if (entry.instrument) instruments.push_back(entry.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"analog", "blank", "drive", "empty-instrument", "fm",
                                             "glue", "hybrid", "sampler", "timbre", "wavetable"}));
    EXPECT_EQ(instruments, (std::vector<std::string>{"analog", "empty-instrument", "fm", "hybrid",
                                                     "sampler", "wavetable"}));
    // Stops the test before the indexed reads below if the list is too short for them.
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(
        list[2].to_json(),
        R"({"id":"drive","name":"Warm Drive","description":"Tube saturation with tone and dry/wet blend","instrument":false})");
    EXPECT_EQ(list[3].name, "Empty");
    EXPECT_EQ(list[3].description, "Start from nothing: add your own synth and effects");
}

// Gives list_templates a small tree made by hand in place of the built-in one. Two entries
// survive: "plain", whose missing description becomes an empty string, and "synth", whose name is
// the number 3 rather than text and also becomes empty, but whose synth node marks it as an
// instrument.
TEST(TemplateList, EntriesThatAreNotTemplatesAreLeftOut) {
    // The arrays are static because a constexpr TreeEntry holds a span over its children, and a
    // constant may only point at objects with static storage.
    static constexpr TreeEntry plain[] = {
        {"plain/project.json", false, {}, R"({"product": {"name": "P"}})"}};
    // A comment inside the JSON is enough to drop the folder.
    static constexpr TreeEntry comment[] = {{"comment/project.json", false, {}, "{/* no */}"}};
    // Here project.json is itself a folder, so there is no project text to read.
    static constexpr TreeEntry nested[] = {{"nested/project.json", true, {}, {}}};
    static constexpr TreeEntry synth[] = {
        {"synth/project.json",
         false,
         {},
         R"({"graph": {"nodes": [{"id": "s", "type": "synth"}]}, "product": {"name": 3}})"}};
    // The entries are in ascending byte order, as TreeEntry asks of children. The last one reuses
    // the children of "plain" under the single byte 0xFF, which is not valid UTF-8, and is left
    // out although its project would parse.
    static constexpr TreeEntry root_children[] = {
        {"comment", true, comment, {}}, {"file.json", false, {}, "{}"},
        {"nested", true, nested, {}},   {"plain", true, plain, {}},
        {"synth", true, synth, {}},     {"\xFF", true, plain, {}},
    };
    static constexpr TreeEntry root{"", true, root_children, {}};
    EXPECT_EQ(list_templates(root),
              (std::vector<TemplateEntry>{{"plain", "P", "", false}, {"synth", "", "", true}}));
}

// An id must equal the name of a folder at the top level, case included. Paths with a slash find
// nothing, even when such an entry exists deeper in the tree.
TEST(TemplateFolder, OnlyAFolderDirectlyUnderTheRoot) {
    EXPECT_NE(template_folder("timbre"), nullptr);
    for (const char* id :
         {"", ".", "..", "/", "timbre/", "timbre/assets", "timbre/project.json", "piano", "Timbre"})
        EXPECT_EQ(template_folder(id), nullptr) << id;
}

TEST(CreateProject, UnknownTemplatesCreateNothing) {
    ProjectsHome home;
    for (const char* id : {"piano", "", ".", "timbre/assets", "timbre/project.json"}) {
        Result<std::string> made = create_project(id, "X", "");
        EXPECT_EQ(made.error(), "unknown template '" + std::string(id) + "'");
    }
    // Not even the parent folders may appear, so the template has to be looked up before the
    // projects folder is made.
    EXPECT_FALSE(fs::exists(home.home() / "Music"));
}

// The second name mixes a blank, a tab and the ideographic space U+3000, so blank means more than
// ASCII spaces. Only the folder gets the suffix " 2"; the product name inside both projects stays
// "My Plugin".
TEST(CreateProject, BlankNameTwiceGivesMyPluginAndMyPlugin2) {
    ProjectsHome home;
    Result<std::string> first = create_project("analog", "   ", "");
    Result<std::string> second = create_project("analog", " \t\u3000", "");
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(first.value(), (home.projects() / "My Plugin").string());
    EXPECT_EQ(second.value(), (home.projects() / "My Plugin 2").string());
    for (const std::string& dir : {first.value(), second.value()}) {
        const Json project = read_json(fs::path(dir) / "project.json").value();
        const Json& product = project["product"];
        EXPECT_EQ(product["name"], "My Plugin");
        EXPECT_EQ(product["vendor"], "");
        EXPECT_EQ(product["version"], "1.0.0");
        // The clock and process are the real ones here, so only the form of the id and of the
        // subtype can be checked, not their values.
        EXPECT_TRUE(is_user_id(product["id"], "my-plugin")) << product["id"];
        EXPECT_EQ(product["au"].size(), 2u);
        EXPECT_EQ(product["au"]["manufacturer"], "Orvn");
        EXPECT_TRUE(is_subtype(product["au"]["subtype"])) << product["au"]["subtype"];
        EXPECT_EQ(product["description"],
                  "A classic analog-style synth: oscillators, filter, envelopes, LFO");
        EXPECT_EQ(project["editor"]["kind"], "instrument");
    }
}

// Passes the projects folder, the tree and the identity source explicitly, which makes the id and
// the subtype predictable. The remaining checks pin the layout of the file as text.
TEST(CreateProject, FixedClockAndProcessGiveTheExactIdentityInThePrettyForm) {
    ProjectsHome home;
    Result<std::string> made =
        create_project_in(home.projects(), TEMPLATES, "blank", "Bass", "Me", fixed_source());
    ASSERT_TRUE(made.ok()) << made.error();
    const std::string text = file_text(fs::path(made.value()) / "project.json");
    const Json project = parse_strict_json(text).value();
    EXPECT_EQ(project["product"]["id"], "com.orvane.user.bass.71426e62");
    EXPECT_EQ(project["product"]["au"]["subtype"], "Owsg");
    EXPECT_EQ(project["product"]["vendor"], "Me");
    // Printing the parsed project again must give the same text, so the file is already in the
    // pretty form. The key order checks below look at the raw text, where "graph" comes first, and
    // the text ends at the brace with no newline after it.
    EXPECT_EQ(text, pretty_json(project).value());
    EXPECT_LT(text.find("\"au\""), text.find("\"description\""));
    EXPECT_LT(text.find("\"graph\""), text.find("\"orvane\""));
    EXPECT_EQ(text.substr(0, 13), "{\n  \"graph\": ");
    EXPECT_EQ(text.back(), '}');
    // No project.tmp may remain beside the finished project.json.
    EXPECT_FALSE(fs::exists(fs::path(made.value()) / "project.tmp"));
}

// Five nanoseconds and one whole second before 1970 give the same bits for the same process, so
// the distance before the epoch does not count here. The resulting number has seven digits, which
// shows that it is not padded to eight.
TEST(CreateProject, IdentityBeforeNineteenSeventyAndShortNumbers) {
    const auto before = std::chrono::system_clock::time_point(std::chrono::nanoseconds(-5));
    EXPECT_EQ(
        identity_bits(before, 7),
        identity_bits(
            std::chrono::system_clock::time_point(std::chrono::nanoseconds(-1'000'000'000)), 7));
    EXPECT_EQ(id_number(identity_bits(before, 7)), "5f34dad") << "no leading zero";
    EXPECT_EQ(au_subtype(identity_bits(before, 7)), "Hnrg");
}

TEST(CreateProject, NamesFoldersAndSlugs) {
    const struct {
        const char* name;
        const char* folder;
        const char* product_name;
        const char* slug;
    } cases[] = {
        {"a/b:c\\d", "a-b-c-d", "a/b:c\\d", "a-b-c-d"},
        {"\u00dcber Synth 2", "\u00dcber Synth 2", "\u00dcber Synth 2", "ber-synth-2"},
        {"???", "???", "???", "plugin"},
        {"  \u00a0Bass  Box\u2003", "Bass  Box", "Bass  Box", "bass-box"},
        {"--x__Y--", "--x__Y--", "--x__Y--", "x-y"},
    };
    for (const auto& c : cases) {
        // A fresh home for each case keeps a folder from an earlier one from adding a number to
        // the name.
        ProjectsHome home;
        Result<std::string> made = create_project("glue", c.name, "");
        ASSERT_TRUE(made.ok()) << c.name << ": " << made.error();
        EXPECT_EQ(made.value(), (home.projects() / c.folder).string());
        const Json product = read_json(fs::path(made.value()) / "project.json").value()["product"];
        EXPECT_EQ(product["name"], c.product_name);
        const std::string id = product["id"];
        // Cuts the id at its last dot, which drops the changing number and leaves the prefix and
        // the slug.
        EXPECT_EQ(id.substr(0, id.rfind('.')), std::string("com.orvane.user.") + c.slug) << c.name;
    }
}

// The strings are built with an explicit length of 3, since a plain literal would end at the zero
// byte.
TEST(CreateProject, ANameWithANulByteIsRefused) {
    ProjectsHome home;
    // The folder "x" exists beforehand, so a name cut short at its zero byte would run into a
    // folder that is already taken.
    fs::create_directories(home.projects() / "x");
    EXPECT_EQ(create_project("blank", std::string("x\0y", 3), "").error(),
              "Invalid argument (os error 22)");
    EXPECT_EQ(create_project("blank", "ok", std::string("a\0b", 3)).value(),
              (home.projects() / "ok").string())
        << "the vendor is text in the file, not a path";
}

// Compares the created files with the template folder on disk, so it covers both the table built
// into the program and the copying.
TEST(CreateProject, CopiesTheTemplateFiles) {
    ProjectsHome home;
    const fs::path templates = ORVANE_TEMPLATES_DIR;
    const fs::path timbre = create_project("timbre", "T", "").value();
    for (const char* file : {"assets/background.svg", "assets/knob.svg"})
        EXPECT_EQ(file_text(timbre / file), file_text(templates / "timbre" / file)) << file;
    const Json product = read_json(timbre / "project.json").value()["product"];
    EXPECT_EQ(product["url"], "https://example.com/timbre") << "kept as the template has it";
    EXPECT_EQ(product["au"]["manufacturer"], "Orvn");
    const fs::path sampler = create_project("sampler", "S", "").value();
    const char* wav = "assets/samples/Electric Piano C4.wav";
    EXPECT_EQ(file_text(sampler / wav), file_text(templates / "sampler" / wav));
    // The sum is 220588 bytes. Two files that cannot be read would both compare as empty text
    // above, and this size check rules that out.
    EXPECT_EQ(fs::file_size(sampler / wav), 44u + 36u + 8u + 2u * 110250u);
}

// extract answers nullopt on success and the system's error text otherwise. The target may already
// hold files, and those with the same name are overwritten.
TEST(Extract, ReplacesFilesAndStopsAtTheFirstFailure) {
    orvane::testing::TempFolder folder;
    const fs::path dest = folder.path();
    std::ofstream(dest / "project.json") << "old";
    ASSERT_EQ(extract(*template_folder("timbre"), dest), std::nullopt);
    // children.back() is project.json because children are sorted by name and it comes after
    // "assets". A later name added to this template would break the check.
    EXPECT_EQ(file_text(dest / "project.json"),
              std::string(template_folder("timbre")->children.back().bytes));
    EXPECT_TRUE(fs::is_regular_file(dest / "assets/knob.svg"));

    // A plain file named "assets" stands where the folder must go, so the files below it cannot be
    // written.
    orvane::testing::TempFolder blocked;
    std::ofstream(blocked.file("assets")) << "a file where the folder goes";
    EXPECT_EQ(extract(*template_folder("timbre"), blocked.path()), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace orvane_studio::library

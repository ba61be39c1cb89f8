// Font keys, variant keys, file parts, the family in a query, and the reading
// of the metadata answer and of the cached catalogue, and the settings.
#include "studio/src/fonts/names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "plugin/testing/scoped_env.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/fonts/cache.h"
#include "studio/src/fonts/family.h"
#include "studio/src/fonts/transfer.h"

namespace orvane_studio::fonts {
namespace {

TEST(FontNames, FontKeys) {
    // "regular" and "400" share one key, but "400i" keeps its weight in the text. An empty variant
    // still gets the blank after the family, and "300ii" loses both trailing letters.
    const struct {
        const char* variant;
        const char* key;
    } cases[] = {
        {"regular", "Open Sans"},          {"400", "Open Sans"},
        {"700", "Open Sans 700"},          {"700i", "Open Sans 700 italic"},
        {"400i", "Open Sans 400 italic"},  {"", "Open Sans "},
        {"300ii", "Open Sans 300 italic"},
    };
    for (const auto& c : cases) EXPECT_EQ(font_key("Open Sans", c.variant), c.key) << c.variant;
}

TEST(FontNames, VariantKeys) {
    // "ii" is italic with no digits left, so its weight stays 400. Only one "+" is dropped, so
    // "++700" fails at the second. "italic" ends in "c" and is therefore upright, and 4294967295
    // is the largest weight that still fits.
    const struct {
        const char* variant;
        bool italic;
        std::uint32_t weight;
    } cases[] = {
        {"+700", false, 700},    {"ii", true, 400},   {"9999999999", false, 400},
        {"regular", false, 400}, {"100i", true, 100}, {"4294967295", false, 4294967295u},
        {"++700", false, 400},   {"", false, 400},    {"italic", false, 400},
    };
    for (const auto& c : cases) {
        const VariantKey key = variant_key(c.variant);
        EXPECT_EQ(key.italic, c.italic) << c.variant;
        EXPECT_EQ(key.weight, c.weight) << c.variant;
    }
}

TEST(FontNames, CleanNamesAndQueryFamilies) {
    EXPECT_EQ(clean_name("Open Sans"), "Open_Sans");
    // Both non-ASCII letters take two bytes in UTF-8, yet each becomes a single underscore.
    EXPECT_EQ(clean_name("\xC3\x9Cn\xC3\xAF"), "_n_");
    // The slash, two dots and slash give four underscores and the line break a fifth, so no path
    // separator or ".." is left in a file name.
    EXPECT_EQ(clean_name("a/../b\n-9"), "a____b_-9");
    EXPECT_EQ(font_file_name("Open Sans", "700i"), "Open_Sans-700i.ttf");
    EXPECT_EQ(query_family("Open Sans"), "Open+Sans");
    EXPECT_EQ(query_family("Noto Sans-JP.x_~"), "Noto+Sans-JP.x_~");
    // A literal "+" has to be encoded, because a bare one stands for a blank in the query, and "%"
    // has to be encoded so that it does not start an escape.
    EXPECT_EQ(query_family("A&b=c#d/e?f+g%"), "A%26b%3Dc%23d%2Fe%3Ff%2Bg%25");
    // Encoding goes byte by byte, unlike clean_name, so one two-byte letter gives two escapes.
    EXPECT_EQ(query_family("\xC3\x9C"), "%C3%9C");
}

TEST(FontCatalogue, MetadataBecomesFamiliesInCatalogueOrder) {
    // The answer starts with characters that are not JSON, and parse_metadata has to get past them
    // before it parses.
    const auto parsed = parse_metadata(R"()]}'
{"familyMetadataList":[
 {"family":"B","category":"Serif","fonts":{"700i":{},"400":{},"regular":{},"100":{}},"popularity":5},
 {"family":"NoRank","category":"Sans Serif","fonts":{"400":{}}},
 {"family":"A","fonts":{"700":{},"400i":{},"100i":{},"400":{},"100":{}},"popularity":2},
 {"family":"NoFonts","category":"x","popularity":0},
 {"family":7,"fonts":{},"popularity":0},
 {"family":"ArrayFonts","fonts":[],"popularity":0},
 {"family":"Tie","category":3,"fonts":{},"popularity":5},
 {"family":"Negative","fonts":{},"popularity":-1},
 {"family":"Big","fonts":{},"popularity":4294967298}
]})");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // Entries without a "fonts" object or with a family that is no string are dropped, while a
    // missing or mistyped category becomes empty. Popularity 4294967298 comes out as 2, its low 32
    // bits, so "Big" ties with "A" and follows it in document order. A missing or negative
    // popularity sorts last as unranked. Within a family, upright variants come before italic
    // ones, each group by weight.
    const std::vector<FontFamily> expected = {
        {"A", "", {"100", "400", "700", "100i", "400i"}, 2},  {"Big", "", {}, 2},
        {"B", "Serif", {"100", "400", "regular", "700i"}, 5}, {"Tie", "", {}, 5},
        {"NoRank", "Sans Serif", {"400"}, unranked},          {"Negative", "", {}, unranked},
    };
    EXPECT_EQ(parsed.value(), expected);
    EXPECT_EQ(catalogue_json({expected[2]}),
              R"([{"family":"B","category":"Serif","variants":["100","400","regular","700i"],)"
              R"("popularity":5}])");
    // The round trip covers the unranked entries too, so that value must survive being written and
    // read back.
    EXPECT_EQ(read_catalogue_json(catalogue_json(expected)), expected);
}

TEST(FontCatalogue, ErrorsOfTheMetadataAnswer) {
    // Well-formed JSON of the wrong shape gives one fixed message, whereas the broken text below
    // must report the line and column where parsing stopped.
    const auto not_a_list = parse_metadata(R"({"x":1})");
    ASSERT_FALSE(not_a_list.ok());
    EXPECT_EQ(not_a_list.error(), "unexpected Google Fonts catalogue");
    EXPECT_EQ(parse_metadata(R"({"familyMetadataList":{}})").error(),
              "unexpected Google Fonts catalogue");
    EXPECT_EQ(parse_metadata("[1]").error(), "unexpected Google Fonts catalogue");
    const auto broken = parse_metadata("{");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().find("line 1, column "), std::string::npos) << broken.error();
    EXPECT_FALSE(parse_metadata("no json here").ok());
}

TEST(FontCatalogue, CachedListsWithAMissingOrMistypedKeyAreUnusable) {
    EXPECT_TRUE(read_catalogue_json("[]"));
    // An unknown extra key is ignored, so only the four expected keys decide whether a list is
    // usable.
    EXPECT_TRUE(read_catalogue_json(
        R"([{"family":"A","category":"","variants":["400"],"popularity":1,"other":2}])"));
    // The first entry is no list, the next four each lack one key, and the rest hold a wrong type,
    // a number out of range or cut-off text. 4294967296 is one more than 32 bits can hold. The
    // reader is stricter than parse_metadata, which accepts a mistyped category.
    for (const char* text : {
             R"({})",
             R"([{"category":"","variants":[],"popularity":1}])",
             R"([{"family":"A","variants":[],"popularity":1}])",
             R"([{"family":"A","category":"","popularity":1}])",
             R"([{"family":"A","category":"","variants":[]}])",
             R"([{"family":"A","category":null,"variants":[],"popularity":1}])",
             R"([{"family":"A","category":"","variants":[4],"popularity":1}])",
             R"([{"family":"A","category":"","variants":[],"popularity":-1}])",
             R"([{"family":"A","category":"","variants":[],"popularity":4294967296}])",
             R"([{"family":"A","category":"","variants":[],"popularity":1.5}])",
             "[",
         })
        EXPECT_FALSE(read_catalogue_json(text)) << text;
}

TEST(FontSettings, TheCacheFolderAndItsFallback) {
    {
        // With both variables set, XDG_CACHE_HOME wins over HOME. Each case has its own block, so
        // one environment object is gone before the next is made.
        orvane_studio::testing::FolderEnv env({{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}});
        EXPECT_EQ(cache_dir(), "/c/Orvane/GoogleFonts");
    }
    {
        orvane_studio::testing::FolderEnv env(std::map<std::string, std::string>{{"HOME", "/h"}});
        EXPECT_EQ(cache_dir(), "/h/.cache/Orvane/GoogleFonts");
    }
    {
        orvane_studio::testing::FolderEnv env(std::map<std::string, std::string>{{"TMPDIR", "/t"}});
        EXPECT_EQ(cache_dir(), "/t/orvane-" + std::to_string(getuid()) + "/Orvane/GoogleFonts")
            << "the per-user temporary folder, never one shared by all users";
    }
}

TEST(FontSettings, EndpointsReplacedOnlyBySafeAddresses) {
    // Plain http is accepted only for this machine, and the whole host must match:
    // "127.0.0.1.example.com" merely begins like a local address, and in "localhost@evil" the host
    // is the part after "@". An address without a host or with a control character is refused as
    // well.
    const struct {
        const char* value;
        bool allowed;
    } cases[] = {
        {"https://fonts.example.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost/", true},
        {"http://[::1]:1", true},
        {"http://fonts.example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://localhost@evil", false},
        {"file:///etc", false},
        {"https://", false},
        {"https://a\nurl = x", false},
        {"https://a\rb", false},
        {"https://a\x7f", false},
    };
    for (const auto& c : cases) EXPECT_EQ(allowed_base(c.value), c.allowed) << c.value;

    orvane::plugin::testing::ScopedEnv env;
    // Both variables must be set before font_service() runs, since it reads them to build the
    // service.
    env.set("ORVANE_FONTS_METADATA_URL", "http://127.0.0.1:9/");
    env.set("ORVANE_FONTS_CSS_URL", "http://fonts.example.com");
    const FontService service = font_service();
    // The trailing slash is dropped, so paths can be appended to the base.
    EXPECT_EQ(service.metadata_base, "http://127.0.0.1:9");
    // The replacement was plain http to another host, so the default address stays in force.
    EXPECT_EQ(service.css_base, "https://fonts.googleapis.com");
    EXPECT_EQ(service.tool, "/usr/bin/curl");
}

}  // namespace
}  // namespace orvane_studio::fonts

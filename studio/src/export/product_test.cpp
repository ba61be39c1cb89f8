// The product identity read from project.json and the names derived from it.
#include "studio/src/export/product.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/testing/temp_folder.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ProductRead_ : public ::testing::Test {
protected:
    // Writes project.json with this "product" object and reads it back.
    ProductRead read_product(const std::string& product) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before it is read. Opening it also truncates, which lets one test call this repeatedly.
        std::ofstream(folder_.file("project.json"), std::ios::binary)
            << R"({"product": )" << product << "}";
        return Product::read(folder_.path());
    }
    // GoogleTest builds a new fixture object for each test, so a project.json written by one test
    // is not seen by the next.
    orvane::testing::TempFolder folder_;
};

// A member without outer braces, to be spliced into a product object. "Abcd" differs from the
// default "Orvn", so a manufacturer that was not read would show.
const std::string kCodes = R"("au": {"manufacturer": "Abcd", "subtype": "Wxyz"})";

TEST_F(ProductRead_, DefaultsApplyToAbsentOrNonTextFieldsOnly) {
    ProductRead read = read_product(R"({"id": "com.x.y", "version": 2, )" + kCodes + "}");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.product.id, "com.x.y");
    EXPECT_EQ(read.product.name, "Untitled");
    EXPECT_EQ(read.product.vendor, "Orvane");
    EXPECT_EQ(read.product.version, "1.0.0") << "a numeric version takes the default";
    EXPECT_EQ(read.product.description, "");
    EXPECT_EQ(read.product.manufacturer, "Abcd");
    EXPECT_EQ(read.product.subtype, "Wxyz");
    EXPECT_FALSE(read.product.instrument);

    read = read_product(R"({"id": " com.x.y ", "name": "   ", "vendor": "\u00a0Me\u3000", )" +
                        kCodes + "}");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.product.id, "com.x.y");
    EXPECT_EQ(read.product.name, "") << "a blank name stays empty";
    EXPECT_EQ(read.product.vendor, "Me");
    // The blank name is kept as "" in the product; the fallbacks come from the derived names.
    EXPECT_EQ(read.product.file_stem(), "Untitled");
    EXPECT_EQ(executable_name(read.product.name), "Plugin");
}

TEST_F(ProductRead_, IdentityAndIdAreChecked) {
    struct Case {
        const char* why;
        std::string product;
        std::string error;
    };
    const std::string none = kNoIdentity, bad = kBadId;
    // An empty expected error means that the read succeeds. Cases that splice in kCodes have valid
    // codes, so the id alone decides: a blank one is trimmed to "" and reports the missing
    // identity, while "../x" is present and reaches the id check. The \n in the raw string is a
    // JSON escape, so that id holds a real line feed once parsed.
    const Case cases[] = {
        {"no id", "{" + kCodes + "}", none},
        {"empty id", R"({"id": "", )" + kCodes + "}", none},
        {"blank id", R"({"id": "  \t", )" + kCodes + "}", none},
        {"id not a string", R"({"id": 7, )" + kCodes + "}", none},
        {"no subtype", R"({"id": "a"})", none},
        {"manufacturer of 2", R"({"id": "a", "au": {"manufacturer": "ab", "subtype": "Wxyz"}})",
         none},
        {"subtype of 5", R"({"id": "a", "au": {"manufacturer": "Abcd", "subtype": "abcde"}})",
         none},
        {"non-ASCII manufacturer of 4 characters",
         R"({"id": "a", "au": {"manufacturer": "Ünïç", "subtype": "Wxyz"}})", ""},
        {"default manufacturer", R"({"id": "a", "au": {"subtype": "Wxyz"}})", ""},
        {"parent folder", R"({"id": "../x", )" + kCodes + "}", bad},
        {"absolute path", R"({"id": "/etc/x", )" + kCodes + "}", bad},
        {"two dots", R"({"id": "x..y", )" + kCodes + "}", bad},
        {"leading dot", R"({"id": ".x", )" + kCodes + "}", bad},
        {"line feed inside", R"({"id": "a\nset x 1", )" + kCodes + "}", bad},
        {"blank inside", R"({"id": "a b", )" + kCodes + "}", bad},
    };
    for (const Case& c : cases) EXPECT_EQ(read_product(c.product).error, c.error) << c.why;
}

TEST_F(ProductRead_, ReadAndParseErrorsPassThrough) {
    // The project folder itself is missing here, so the file inside it cannot be opened.
    EXPECT_EQ(Product::read(folder_.file("missing")).error,
              "No such file or directory (os error 2)");
    fs::create_directory(folder_.file("project.json"));
    EXPECT_EQ(Product::read(folder_.path()).error, "Is a directory (os error 21)");
    // The folder has to go, or the streams below could not create a file of the same name.
    fs::remove(folder_.file("project.json"));

    std::ofstream(folder_.file("project.json")) << "{\"product\": {}, // note\n}";
    // Just a fragment is compared, because the parser's message also carries details such as the
    // position.
    EXPECT_NE(Product::read(folder_.path()).error.find("parse error"), std::string::npos)
        << "comments are not JSON";
    // A lone E9 byte starts a three-byte sequence, but a quote follows it. The UTF-8 check runs
    // before the parser, so its text is the one reported.
    std::ofstream(folder_.file("project.json")) << "{\"product\": {\"id\": \"caf\xE9\"}}";
    EXPECT_EQ(Product::read(folder_.path()).error, "stream did not contain valid UTF-8");
    std::ofstream(folder_.file("project.json")) << "[]";
    EXPECT_EQ(Product::read(folder_.path()).error, kNoIdentity)
        << "no product object: every default";
}

// The node types are looked up through ov_modules_json, so this holds as long as that catalogue
// marks "synth" as an instrument.
TEST_F(ProductRead_, AnInstrumentNodeMakesAnInstrument) {
    std::ofstream(folder_.file("project.json"))
        << R"({"product": {"id": "a", )" << kCodes
        << R"(}, "graph": {"nodes": [{"id": "g", "type": "gain"}, {"id": "s", "type": "synth"}]}})";
    ProductRead read = Product::read(folder_.path());
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_TRUE(read.product.instrument);
}

// Exercises the pruning in parse_product_members through Product::read: members that are left out
// must neither change the result nor hide a kept one.
TEST_F(ProductRead_, TheOtherMembersOfTheDocumentDoNotCount) {
    struct Case {
        const char* why;
        std::string project;
        std::string id;  // empty: the read fails
        bool instrument;
    };
    const std::string product = R"("product": {"id": "a", )" + kCodes + "}";
    // A graph that would make an instrument, placed either where it counts or where it must be
    // ignored.
    const std::string synth = R"({"nodes": [{"id": "s", "type": "synth"}]})";
    // The look-alikes sit under "editor" and under "more" in "graph", while the real "nodes" is
    // empty, so no instrument is found. A repeated key replaces the earlier value whole: the
    // second product has no codes, and none are carried over from the first. In the last case an
    // array, an object and a number are left out before "nodes", and none of them may cause
    // "nodes" to be dropped as well.
    const Case cases[] = {
        {"members around",
         R"({"orvane": 0, "parameters": [{"id": "p", "targets": [{"node": "s"}]}], "graph": )"
         R"({"connections": ["in -> s"], "nodes": [{"type": "synth", "x": {"nodes": []}}], )"
         R"("more": {"nodes": []}}, "editor": {"positions": {"s": [1, 2]}}, )" +
             product + "}",
         "a", true},
        {"look-alikes deeper down",
         R"({"editor": {"product": {"id": "b"}, "graph": )" + synth +
             R"(}, "graph": )"
             R"({"more": )" +
             synth + R"(, "nodes": []}, )" + product + "}",
         "a", false},
        {"the last graph counts",
         R"({"graph": )" + synth + R"(, "graph": {"nodes": []}, )" + product + "}", "a", false},
        {"the last product counts", R"({)" + product + R"(, "product": {"id": "b"}})", "", false},
        {"nodes after other members",
         R"({"graph": {"a": [[]], "b": {}, "c": 1, "nodes": )"
         R"([{"type": "synth"}]}, )" +
             product + "}",
         "a", true},
    };
    for (const Case& c : cases) {
        std::ofstream(folder_.file("project.json"), std::ios::trunc) << c.project;
        const ProductRead read = Product::read(folder_.path());
        // A failed read returns a default Product, whose empty id matches the empty expectation.
        EXPECT_EQ(read.product.id, c.id) << c.why;
        EXPECT_EQ(read.ok(), !c.id.empty()) << c.why << ": " << read.error;
        EXPECT_EQ(read.product.instrument, c.instrument) << c.why;
    }
    // The fault lies inside "gui", which is not kept, and the product is valid, so the error can
    // come from the syntax alone.
    std::ofstream(folder_.file("project.json"), std::ios::trunc)
        << R"({"gui": {"layers": [{"x": ]}, )" << product << "}";
    EXPECT_NE(Product::read(folder_.path()).error.find("parse error"), std::string::npos)
        << "a member left out is still read as JSON";
}

// Calls has_instrument on fully parsed documents, without the pruning, so its own type checks meet
// the odd shapes directly. "nodes" at the top level does not count, and "Synth" fails because
// types are compared with case.
TEST(HasInstrument, OnlyNodesOfAnInstrumentType) {
    struct Case {
        const char* why;
        const char* project;
        bool instrument;
    };
    const Case cases[] = {
        {"a synth node", R"({"graph": {"nodes": [{"type": "gain"}, {"type": "synth"}]}})", true},
        {"gain only", R"({"graph": {"nodes": [{"type": "gain"}]}})", false},
        {"nodes not an array", R"({"graph": {"nodes": {"type": "synth"}}})", false},
        {"type not a string", R"({"graph": {"nodes": [{"type": ["synth"]}]}})", false},
        {"no graph", R"({"nodes": [{"type": "synth"}]})", false},
        {"an unknown type", R"({"graph": {"nodes": [{"type": "Synth"}]}})", false},
        {"not an object", R"([])", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(has_instrument(json::parse(c.project)), c.instrument) << c.why;
}

TEST(DerivedNames, FileStem) {
    // "./." loses its slash to become "..", then both dots, and ends as "Untitled"; a trailing
    // dot, as in "Bass.", stays. The NUL case passes a length of 3, since a plain literal would
    // stop at "a".
    const std::pair<std::string, std::string> cases[] = {
        {"a/b:c", "abc"},
        {"..Bass", "Bass"},
        {"Bass.", "Bass."},
        {"/", "Untitled"},
        {"a\\b", "ab"},
        {" . x", " x"},
        {"Café Synth", "Café Synth"},
        {"./.", "Untitled"},
        {" ..", "Untitled"},
        {std::string("a\0b", 3), "ab"},
    };
    for (const auto& [name, stem] : cases) {
        Product product;
        product.name = name;
        EXPECT_EQ(product.file_stem(), stem) << name;
    }
}

TEST(DerivedNames, ExecutableName) {
    // The four-byte emoji and the blank give one "_" each, hence "__Keys". "__x__" is kept because
    // the x is a letter, whereas "中文" maps to "__" and falls back to "Plugin".
    const std::pair<std::string, std::string> cases[] = {
        {"My Synth!", "My_Synth_"}, {"Café", "Caf_"}, {"-", "Plugin"},
        {"__x__", "__x__"},         {"", "Plugin"},   {"🎹 Keys", "__Keys"},
        {"中文", "Plugin"},
    };
    for (const auto& [name, exe] : cases) EXPECT_EQ(executable_name(name), exe) << name;
}

// Fixed values pin the hash itself: a change of constants, step order or digit order would show
// here, not just a change of length.
TEST(DerivedNames, ClassNameTokenIsTheIdsFnv1aHash) {
    EXPECT_EQ(class_name_token("com.orvane.user.bass"), "5e97876191b1288b");
    EXPECT_EQ(class_name_token(""), "cbf29ce484222325") << "the offset basis";
    EXPECT_EQ(class_name_token("a"), "af63dc4c8601ec8c");
    EXPECT_NE(class_name_token("Com.x.y"), class_name_token("com.x.y"));
    EXPECT_EQ(class_name_token("com.x.y").size(), 16u);
}

// The token hashes exact bytes, so equal tokens rely on Product::read trimming the id first.
TEST_F(ProductRead_, SurroundingBlanksGiveTheSameToken) {
    const std::string padded = read_product(R"({"id": " com.x.y ", )" + kCodes + "}").product.id;
    EXPECT_EQ(class_name_token(padded), class_name_token("com.x.y"));
}

}  // namespace
}  // namespace orvane_studio::export_

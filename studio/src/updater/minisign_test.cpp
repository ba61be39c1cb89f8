// minisign keys and signatures made at test time with the minisign tool,
// checked by our own verifier.
#include "studio/src/updater/minisign.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/file_text.h"
#include "studio/src/updater/error.h"
#include "studio/src/updater/testing/updater_testing.h"

namespace orvane_studio::updater {
namespace {

namespace fs = std::filesystem;
using orvane::plugin::testing::writeText;
using testing::from_base64;
using testing::to_base64;

// Gives each test a new folder with two key pairs, of which `ours` is the expected signer, and a
// small package to sign. The keys are made by member initializers that use `scratch`, so it must
// stay declared before them.
class Minisign : public ::testing::Test {
protected:
    void SetUp() override {
        package = fs::path(scratch.path()) / "package.zip";
        // 100003 bytes are more than the verifier's 65536-byte piece, so hashing takes at least
        // two reads and the last byte lies beyond the first piece.
        writeText(package, std::string(100000, 'p') + "end");
    }

    // The error text of verifying `signature` over the package under `key`, or "".
    std::string verify(const std::string& signature, const std::string& key) {
        // Parsing happens inside the try as well, so a malformed key or signature also comes back
        // as text. Exceptions of other types escape and fail the test.
        try {
            minisign::verify_file(package, minisign::parse_signature(signature),
                                  minisign::parse_public_key(key));
            return "";
        } catch (const Error& error) {
            return error.what();
        }
    }

    orvane::testing::TempFolder scratch;
    testing::KeyPair ours = testing::make_key(scratch.path(), "ours");
    testing::KeyPair theirs = testing::make_key(scratch.path(), "theirs");
    std::filesystem::path package;
};

// The signature file's lines, one of them replaced by `edit`.
std::string edit_line(const std::string& signature, std::size_t line,
                      const std::function<std::string(std::string)>& edit) {
    std::string text = from_base64(signature);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // Without a further line end, `end` is npos and the count stays huge, so substr takes the
        // rest of the text.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    // at() throws when the file has no such line, so a wrong index cannot pass unnoticed.
    lines.at(line) = edit(lines.at(line));
    std::string joined;
    for (const std::string& each : lines) joined += each + "\n";
    return to_base64(joined);
}

// The 8 bytes of the key id in a key's key line.
std::string key_id_of(const testing::KeyPair& key) {
    const std::string file = from_base64(key.public_key);
    const std::size_t start = file.find('\n') + 1;
    // The key line is cut out without its line end, which the test decoder would refuse. Its
    // decoded bytes start with the 2 of the algorithm, so the id is at 2 to 9.
    return from_base64(file.substr(start, file.find('\n', start) - start)).substr(2, 8);
}

// The key line alone would be 56 characters for its 42 bytes; 152 shows that the comment line is
// encoded with it.
TEST_F(Minisign, KeyIsTheBase64OfTheWholeKeyFile) { EXPECT_EQ(ours.public_key.size(), 152u); }

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfOurKey) {
    EXPECT_EQ(verify(testing::sign(package, ours), ours.public_key), "");
    EXPECT_EQ(verify(testing::sign(package, ours, "legacy", true), ours.public_key), "");
}

TEST_F(Minisign, RefusesWhatOurKeyDidNotSign) {
    const std::string good = testing::sign(package, ours, "orvane 9.9.9");
    const std::string theirs_id = key_id_of(theirs);
    struct Case {
        const char* reason;
        std::function<std::string()> signature;
        std::function<void()> change_package;
        const char* error;
    };
    // Each row breaks one thing, so that its error names the check that caught it. A changed
    // trusted comment, for instance, leaves the package's own signature intact and fails on the
    // global one.
    const Case cases[] = {
        {"signed with another key", [&] { return testing::sign(package, theirs); }, [] {},
         "update signature: the package was signed with another key"},
        {"one package byte changed", [&] { return good; },
         [&] { writeText(package, std::string(100000, 'p') + "enD"); },
         "update signature: the package does not match its signature"},
        {"trusted comment changed",
         [&] { return edit_line(good, 2, [](std::string line) { return line + " (changed)"; }); },
         [] {}, "update signature: the trusted comment does not match the signature"},
        {"key id of another key",
         [&] {
             return edit_line(good, 1, [&](std::string line) {
                 // Swapping 8 bytes for 8 keeps the line at 74 bytes, so it still parses and is
                 // refused by the key id comparison.
                 std::string bytes = from_base64(line);
                 bytes.replace(2, 8, theirs_id);
                 return to_base64(bytes);
             });
         },
         [] {}, "update signature: the package was signed with another key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string signature = c.signature();
        // The package changes only after the signature is made; the other way round, the signature
        // would match the changed bytes.
        c.change_package();
        EXPECT_EQ(verify(signature, ours.public_key), c.error);
        // Restores the package, so that a row's change does not reach the next one.
        writeText(package, std::string(100000, 'p') + "end");
    }
}

TEST_F(Minisign, LegacySignatureCoversEveryByte) {
    const std::string legacy = testing::sign(package, ours, "legacy", true);
    // Only the last of the 100003 bytes differs, which a check that stopped short of the end would
    // miss.
    writeText(package, std::string(100000, 'p') + "enD");
    EXPECT_EQ(verify(legacy, ours.public_key),
              "update signature: the package does not match its signature");
}

TEST_F(Minisign, RefusesKeysAndSignaturesThatAreNotMinisign) {
    const std::string key_fault = "update signature: the public key is not a minisign public key";
    // In order: not base64, a file with one line, a key line of just 2 bytes ("RWQ=" is "Ed", the
    // right algorithm but not 42 bytes), and a real key cut to 100 characters. The cut falls
    // between base64 groups, so the outer layer still decodes, to 75 bytes, and the fault lies in
    // the key line.
    for (const std::string& key :
         {std::string("not base64!"), to_base64("untrusted comment: x\n"),
          to_base64("untrusted comment: x\nRWQ=\n"), ours.public_key.substr(0, 100)}) {
        try {
            minisign::parse_public_key(key);
            ADD_FAILURE() << key;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), key_fault);
        }
    }
    const std::string good = testing::sign(package, ours);
    // The last two rows start from a good signature: one loses the trusted comment's prefix, the
    // other the first 4 characters of the signature line. Those are 3 bytes, so the line is still
    // base64 but decodes to 71 bytes instead of 74.
    for (const std::string& signature :
         {std::string("%%%"), to_base64("just text"),
          edit_line(good, 2, [](std::string line) { return "comment: " + line; }),
          edit_line(good, 1, [](std::string line) { return line.substr(4); })}) {
        try {
            minisign::parse_signature(signature);
            ADD_FAILURE() << signature;
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(),
                         "update signature: the signature is not a minisign signature");
        }
    }
}

}  // namespace
}  // namespace orvane_studio::updater

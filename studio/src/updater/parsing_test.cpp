// Versions, Content-Length values and manifests, read without a network.
#include <gtest/gtest.h>

#include <string>

#include "studio/src/updater/error.h"
#include "studio/src/updater/manifest.h"
#include "studio/src/updater/transfer.h"
#include "studio/src/updater/version.h"

namespace orvane_studio::updater {
namespace {

// A pair of versions of which `lower` must sort before `higher`; `reason` names the rule in a
// failure's trace.
struct Order {
    const char* reason;
    const char* lower;
    const char* higher;
};

TEST(Version, SortsInSemanticVersionOrder) {
    // Several pairs would come out the other way if compared as text: "1.10.0" sorts before
    // "1.9.0" and "beta.11" before "beta.2". In the last pair the patch number decides before the
    // pre-release is looked at.
    const Order cases[] = {
        {"patch", "1.0.0", "1.0.1"},
        {"minor above patch", "1.0.9", "1.1.0"},
        {"numbers, not text", "1.9.0", "1.10.0"},
        {"pre-release below its release", "1.0.0-beta.2", "1.0.0"},
        {"numeric pre-release parts by value", "1.0.0-beta.2", "1.0.0-beta.11"},
        {"numeric parts below words", "1.0.0-1", "1.0.0-alpha"},
        {"fewer parts below more", "1.0.0-alpha", "1.0.0-alpha.1"},
        {"words in ASCII order", "1.0.0-alpha", "1.0.0-beta"},
        {"pre-release of a later version above a release", "1.0.0", "1.0.1-rc.1"},
    };
    for (const Order& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto lower = Version::parse(c.lower);
        const auto higher = Version::parse(c.higher);
        // Stops the test if either text is refused, since the lines below dereference both.
        ASSERT_TRUE(lower && higher);
        EXPECT_LT(*lower, *higher);
        // The reverse is checked as well, so that an ordering that answers true both ways fails.
        EXPECT_GT(*higher, *lower);
    }
}

// Versions that differ only in what follows "+" are equal, so neither counts as newer than the
// other.
TEST(Version, IgnoresBuildMetadata) {
    EXPECT_EQ(*Version::parse("1.0.0+build"), *Version::parse("1.0.0"));
    EXPECT_EQ(*Version::parse("1.0.0-rc.1+exp.sha.5114f85"), *Version::parse("1.0.0-rc.1"));
}

TEST(Version, RefusesWhatIsNotSemantic) {
    // Covers missing and surplus parts, a "v" or blank in front, leading zeros in the core and in
    // numeric pre-release parts, empty parts after "-", "+" or between dots, characters outside
    // the allowed set, and a number too large for 64 bits.
    for (const char* text :
         {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.0.0-", "1.0.0+", "1.0.0-01",
          "1.0.0-a..b", "1.0.0-a_b", " 1.0.0", "1.x.0", "99999999999999999999.0.0", "latest"})
        EXPECT_FALSE(Version::parse(text)) << '"' << text << '"';
}

TEST(ContentLength, TakesPlainDecimalNumbersWithin64Bits) {
    EXPECT_EQ(content_length("0"), 0u);
    EXPECT_EQ(content_length("1048576"), 1048576u);
    // This is 2^64 - 1, the largest value that fits; the same number plus one is among the refused
    // texts below and must give none instead of wrapping to 0.
    EXPECT_EQ(content_length("18446744073709551615"), 18446744073709551615u);
    for (const char* text : {"", "+5", "-5", "5, 5", "5 5", " 5", "0x10", "5.0",
                             "18446744073709551616", "99999999999999999999999"})
        EXPECT_EQ(content_length(text), std::nullopt) << '"' << text << '"';
}

TEST(Manifest, ReadsThePackageForThisSystemOrTheTopLevelOne) {
    // The other system's entry comes first, so a parser that took whichever entry it met first
    // would return the wrong url.
    const Release listed =
        parse_manifest(R"({"version":"2.0.0","notes":"Faster","pub_date":"2026-01-01T00:00:00Z",
        "platforms":{"darwin-aarch64":{"url":"https://x/mac","signature":"m"},
                     "linux-x86_64":{"url":"https://x/linux","signature":"l"}}})",
                       "linux-x86_64");
    EXPECT_EQ(listed.version, "2.0.0");
    EXPECT_EQ(listed.notes, "Faster");
    EXPECT_EQ(listed.pub_date, "2026-01-01T00:00:00Z");
    EXPECT_EQ(listed.url, "https://x/linux");
    EXPECT_EQ(listed.signature, "l");

    // "name" stands in for the absent "version", and without "platforms" the package comes from
    // the top level. The missing notes are none, not an empty text.
    const Release top =
        parse_manifest(R"({"name":"2.1.0","url":"https://x/p","signature":"s"})", "linux-x86_64");
    EXPECT_EQ(top.version, "2.1.0");
    EXPECT_EQ(top.notes, std::nullopt);
    EXPECT_EQ(top.url, "https://x/p");
}

TEST(Manifest, RefusesWhatOffersNothingUsable) {
    struct Case {
        const char* reason;
        std::string text;
        const char* error;
    };
    // Each manifest has one fault that decides its error. The row with numeric notes has a good
    // version and package, which shows that an optional field may be absent but not of another
    // type.
    const Case cases[] = {
        {"not JSON", "<html>", "update check: the manifest is not a JSON object"},
        {"no version", R"({"url":"https://x","signature":"s"})",
         "update check: the manifest has no version"},
        {"version not semantic", R"({"version":"latest","url":"https://x","signature":"s"})",
         "update check: the manifest's version \"latest\" is not a semantic version"},
        {"other systems only and no top-level url",
         R"({"version":"2.0.0","platforms":{"darwin-aarch64":{"url":"https://x","signature":"s"}}})",
         "update check: the manifest has no package for linux-x86_64"},
        {"no signature", R"({"version":"2.0.0","url":"https://x"})",
         "update check: the manifest has no package for linux-x86_64"},
        {"notes of another type",
         R"({"version":"2.0.0","notes":5,"url":"https://x","signature":"s"})",
         "update check: the manifest's \"notes\" is not a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        try {
            // The result is dropped because only the exception counts; returning at all is the
            // failure.
            parse_manifest(c.text, "linux-x86_64");
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(Address, AllowsHttpsAndPlainHttpOnlyToLoopback) {
    // Plain http passes for 127.x.x.x, localhost and [::1] on whatever port. The last address
    // still holds its {{...}} placeholders, so they must not count as malformed.
    for (const char* url : {"https://orvane.audio/download/latest.json", "http://127.0.0.1:8080/x",
                            "http://127.5.6.7/x", "http://localhost:1/x", "http://[::1]:9/x",
                            "https://h/{{target}}/{{arch}}?v={{current_version}}"})
        EXPECT_NO_THROW(check_address(url, "step")) << url;
    // "127.0.0.1.evil.example" only begins like a loopback address, so the whole host has to be
    // judged and not its first characters. ftp to loopback is refused too: the exception is for
    // http alone. "step" comes back as the start of each message.
    const std::pair<const char*, const char*> refused[] = {
        {"file:///etc/passwd", "step: the address must begin with https://"},
        {"http://orvane.audio/x", "step: the address must begin with https://"},
        {"http://127.0.0.1.evil.example/x", "step: the address must begin with https://"},
        {"ftp://127.0.0.1/x", "step: the address must begin with https://"},
        {"notaurl", "step: Bad scheme"},
    };
    for (const auto& [url, error] : refused) {
        try {
            check_address(url, "step");
            ADD_FAILURE() << url << " allowed";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), error) << url;
        }
    }
    EXPECT_EQ(url_parse_error("notaurl"), "Bad scheme");
    // This address is refused above, yet here it has no error: url_parse_error judges only whether
    // the text can be parsed, not whether the address is allowed.
    EXPECT_EQ(url_parse_error("file:///etc/passwd"), std::nullopt);
}

}  // namespace
}  // namespace orvane_studio::updater

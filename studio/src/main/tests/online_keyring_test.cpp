// The session token in the system's keychain: a private gnome-keyring on a
// bus of its own (with_test_keyring.sh). One process runs every case, so no
// case loads packs.
#include <gtest/gtest.h>

#include "studio/src/account/secret_store.h"
#include "studio/src/account/tool_run.h"
#include "studio/src/engine/engine.h"
#include "studio/src/main/tests/online_studio.h"
#include "studio/src/publish/testing/build_fixture.h"

namespace orvane_studio {
namespace {

using nlohmann::json;
using testing::OnlineStudio;
using testing::signed_out_text;

// Drives the account commands and the mac export through OnlineStudio with the system's own secret
// store, while a separate secret-tool process looks at the same entry from outside. The fixture
// erases the entry before and after a case, because all cases share one keychain and a token left
// behind would sign the next case in. A case stores a token, scripts or stops the fake service,
// calls a command, and then compares the reply, the stored token and, where it matters, the
// service's request log.
const std::string offline_text =
    R"({"signedIn":true,"email":null,"offline":true,"packsError":null})";

// The entry as another program sees it.
std::optional<std::string> stored_token() {
    // The lookup goes through another program and these two attributes, so a token counts as
    // stored only if it can be found outside the studio's own code.
    const auto run = account::run_tool(
        "/usr/bin/secret-tool", {"lookup", "service", "Orvane Studio", "account", "session"}, "");
    // A tool that did not run and a non-zero exit both read as no token; the cases below test for
    // absence through this value.
    if (!run || run->status != 0) return std::nullopt;
    return run->output;
}

// The null store makes the commands use the same system entry that SetUp, TearDown and sign_in
// reach directly. The command core is built at the first call, so it starts after SetUp has
// emptied the entry.
class KeychainSession : public ::testing::Test {
protected:
    void SetUp() override { account::system_secret_store()->erase(); }
    void TearDown() override { account::system_secret_store()->erase(); }

    // A token the service knows, stored as a sign-in stores it.
    void sign_in() {
        // Both halves are needed: the keychain entry makes the studio send the token, and
        // add_token makes the service accept it. A failed ASSERT leaves this helper alone, not the
        // calling case.
        ASSERT_TRUE(account::system_secret_store()->set("tok-known"));
        studio_.service.service().add_token("tok-known", "ann@example.com");
    }
    Reply call(const std::string& name, const std::string& args = "{}") {
        return studio_.call(name, args);
    }

    OnlineStudio studio_{nullptr};
};

TEST_F(KeychainSession, VerifyStoresTheTokenAndAnswersSignedIn) {
    EXPECT_EQ(call("account_verify", R"({"email":"ann@example.com","code":"123456"})").text,
              R"({"signedIn":true,"email":"ann@example.com","offline":false,"packsError":null})");
    // The reply never carries the token, so the entry itself has to be read to see what the
    // service issued.
    EXPECT_EQ(stored_token(), "tok-1");
}

TEST_F(KeychainSession, ARejectedTokenIsForgotten) {
    // This token is never added to the service, so the signed-out answer and the erased entry
    // follow from its refusal.
    ASSERT_TRUE(account::system_secret_store()->set("tok-unknown"));
    EXPECT_EQ(call("account_status", R"({"refresh":false})").text, signed_out_text);
    EXPECT_FALSE(stored_token());
    // Counted after the first status call, so a later difference could come only from the second
    // one.
    const std::size_t asked = studio_.requests().size();
    EXPECT_EQ(call("account_status", R"({"refresh":true})").text, signed_out_text);
    EXPECT_EQ(studio_.requests().size(), asked) << "nothing is asked without a token";
}

TEST_F(KeychainSession, AnUnconfirmedAccountStaysSignedInOffline) {
    sign_in();
    // A 500 tells nothing about the token, unlike a refusal, so the session stays. The email is
    // null because no account answer has arrived in this case.
    studio_.service.service().script("GET", "/v1/account",
                                     json::array({{{"status", 500}, {"body", "{}"}}}));
    EXPECT_EQ(call("account_status", R"({"refresh":true})").text, offline_text);
    // A service that cannot be reached must give the same answer as one that fails, and must not
    // cost the user the token.
    studio_.service.stop();
    EXPECT_EQ(call("account_status", R"({"refresh":true})").text, offline_text);
    EXPECT_EQ(stored_token(), "tok-known");
}

TEST_F(KeychainSession, DeletionEndsTheSessionOnlyWhenTheServiceDidIt) {
    sign_in();
    // The failed deletion comes back as an error with the token kept, so the user can try again
    // while still signed in.
    studio_.service.service().script("DELETE", "/v1/account", json::array({{{"status", 500}}}));
    const Reply refused = call("account_delete");
    EXPECT_EQ(refused.kind, Reply::Kind::error);
    EXPECT_EQ(refused.text, "server");
    EXPECT_EQ(stored_token(), "tok-known");

    // A 401 means the service no longer accepts the token, so this is answered as an ended session
    // and not as an error.
    studio_.service.service().script("DELETE", "/v1/account", json::array({{{"status", 401}}}));
    EXPECT_EQ(call("account_delete").text, signed_out_text);
    EXPECT_FALSE(stored_token());
}

TEST_F(KeychainSession, SignOutNeedsNoService) {
    sign_in();
    EXPECT_EQ(call("account_logout").text, signed_out_text);
    EXPECT_FALSE(stored_token());
    // The service is told of the sign-out while it can be reached; the second half shows that the
    // local sign-out does not depend on it.
    EXPECT_EQ(studio_.requests().back(), "POST /v1/auth/logout");

    sign_in();
    studio_.service.stop();
    EXPECT_EQ(call("account_logout").text, signed_out_text);
    EXPECT_FALSE(stored_token());
    EXPECT_EQ(call("account_logout").text, signed_out_text) << "signed out already";
}

// The studio's own export_mac, as its command table holds it: the session
// from the keychain, the engine's pack ABI, the shells fetched once into the
// cache folder of the folder map, each bundle checked by the platform's own
// verifier, and the package zipped where the page asked.
TEST_F(KeychainSession, TheStudiosMacExportBuildsThePackageThroughTheService) {
    namespace fs = std::filesystem;
    using namespace publish::testing;
    // Must precede the first call, which builds the command table once and keeps it.
    studio_.with_every_command();
    sign_in();
    const fs::path root = studio_.home.path();
    const fs::path project = root / "Music" / "Tone";
    // These exact bytes are written to disk, hashed and measured for the service's answer, and
    // compared after unzipping, so the text must not be reformatted between those steps.
    const std::string project_json =
        R"({"product":{"id":"com.me.tone","name":"Tone","au":)"
        R"({"manufacturer":"OvUs","subtype":"Tone"}},"graph":{"nodes":[]}})";
    write_file(project / "project.json", project_json);
    json shells = json::object(), bundles = json::array();
    std::vector<std::string> signed_exes;
    const char* const formats[] = {"au", "vst3", "clap"};
    for (unsigned i = 0; i < 3; ++i) {
        const fs::path base = root / "shells" / formats[i];
        // Size and seed differ by format, for example 98306 bytes from seed 32 for the third, so a
        // shell used for the wrong bundle shows up as different bytes.
        write_file(base, seeded_bytes(96 * 1024 + i, 30 + i));
        shells[formats[i]] = base.string();
        signed_exes.push_back(signed_variant(bytes_of(base), i));
        // The two scratch files are overwritten in the next round; the patch is therefore made and
        // encoded within this one.
        write_file(root / "signed", signed_exes.back());
        const std::string patch = make_patch(base, root / "signed", root / "patch");
        // The executable is described as a patch on the shell whose hash is "base", while "sha256"
        // and "size" belong to the patched result. The project file is named for copying from the
        // project folder instead of being sent. The octal mode 0755 travels as the JSON number
        // 493.
        bundles.push_back({{"dir", std::string("Tone.") + formats[i]},
                           {"files",
                            {{{"path", "Contents/MacOS/Tone"},
                              {"from", "patch"},
                              {"base", publish::sha256_of(bytes_of(base))},
                              {"data", base64(patch)},
                              {"sha256", publish::sha256_of(signed_exes.back())},
                              {"size", signed_exes.back().size()},
                              {"mode", 0755}},
                             {{"path", "Contents/Resources/project.json"},
                              {"from", "project"},
                              {"file", "project.json"},
                              {"sha256", publish::sha256_of(project_json)},
                              {"size", project_json.size()}}}}});
    }
    studio_.service.service().serve_mac(
        {{"shells", shells},
         {"polls", {{{"state", "done"}, {"result", {{"abi", "any-abi"}, {"bundles", bundles}}}}}}});

    const fs::path zip = root / "Desktop" / "Tone (Mac).zip";
    fs::create_directories(zip.parent_path());
    const json args = {{"dir", project.string()}, {"dest", zip.string()}};
    const Reply reply = call("export_mac", args.dump());
    ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.text;
    // The answer is the destination path as a JSON string, quotes included, hence the dump of both
    // sides.
    EXPECT_EQ(reply.text, json(zip.string()).dump());
    const std::vector<std::string> asked = studio_.requests();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "GET /v1/mac/shells?abi=" + engine::pack_abi()),
              asked.end());

    const fs::path out = root / "unzipped";
    unzip_into(zip, out);
    const fs::path package = out / "Tone (Mac)";
    EXPECT_TRUE(fs::is_regular_file(package / "Read me.txt"));
    for (unsigned i = 0; i < 3; ++i) {
        const fs::path bundle = package / (std::string("Tone.") + formats[i]) / "Contents";
        // Equality with the signed variant shows that the patch was applied to the right shell and
        // that zipping kept the bytes.
        EXPECT_EQ(bytes_of(bundle / "MacOS" / "Tone"), signed_exes[i]) << formats[i];
        EXPECT_EQ(bytes_of(bundle / "Resources" / "project.json"), project_json);
        // A cached shell is named by the hash of its unpatched bytes, the same value the bundle
        // gives as "base".
        EXPECT_TRUE(fs::exists(root / ".cache" / "Orvane" / "MacShells" /
                               publish::sha256_of(bytes_of(root / "shells" / formats[i]))));
    }
}

}  // namespace
}  // namespace orvane_studio

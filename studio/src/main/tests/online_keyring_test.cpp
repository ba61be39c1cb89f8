// The session token in the system's keychain: a private gnome-keyring on a
// bus of its own (with_test_keyring.sh). One process runs every case, so no
// case loads packs.
#include <gtest/gtest.h>

#include "studio/src/account/secret_store.h"
#include "studio/src/account/tool_run.h"
#include "studio/src/main/tests/online_studio.h"

namespace orvane_studio {
namespace {

using nlohmann::json;
using testing::OnlineStudio;
using testing::signed_out_text;

const std::string offline_text =
    R"({"signedIn":true,"email":null,"offline":true,"packsError":null})";

// The entry as another program sees it.
std::optional<std::string> stored_token() {
    const auto run = account::run_tool(
        "/usr/bin/secret-tool", {"lookup", "service", "Orvane Studio", "account", "session"}, "");
    if (!run || run->status != 0) return std::nullopt;
    return run->output;
}

class KeychainSession : public ::testing::Test {
protected:
    void SetUp() override { account::system_secret_store()->erase(); }
    void TearDown() override { account::system_secret_store()->erase(); }

    // A token the service knows, stored as a sign-in stores it.
    void sign_in() {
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
    EXPECT_EQ(stored_token(), "tok-1");
}

TEST_F(KeychainSession, ARejectedTokenIsForgotten) {
    ASSERT_TRUE(account::system_secret_store()->set("tok-unknown"));
    EXPECT_EQ(call("account_status", R"({"refresh":false})").text, signed_out_text);
    EXPECT_FALSE(stored_token());
    const std::size_t asked = studio_.requests().size();
    EXPECT_EQ(call("account_status", R"({"refresh":true})").text, signed_out_text);
    EXPECT_EQ(studio_.requests().size(), asked) << "nothing is asked without a token";
}

TEST_F(KeychainSession, AnUnconfirmedAccountStaysSignedInOffline) {
    sign_in();
    studio_.service.service().script("GET", "/v1/account",
                                     json::array({{{"status", 500}, {"body", "{}"}}}));
    EXPECT_EQ(call("account_status", R"({"refresh":true})").text, offline_text);
    studio_.service.stop();
    EXPECT_EQ(call("account_status", R"({"refresh":true})").text, offline_text);
    EXPECT_EQ(stored_token(), "tok-known");
}

TEST_F(KeychainSession, DeletionEndsTheSessionOnlyWhenTheServiceDidIt) {
    sign_in();
    studio_.service.service().script("DELETE", "/v1/account", json::array({{{"status", 500}}}));
    const Reply refused = call("account_delete");
    EXPECT_EQ(refused.kind, Reply::Kind::error);
    EXPECT_EQ(refused.text, "server");
    EXPECT_EQ(stored_token(), "tok-known");

    studio_.service.service().script("DELETE", "/v1/account", json::array({{{"status", 401}}}));
    EXPECT_EQ(call("account_delete").text, signed_out_text);
    EXPECT_FALSE(stored_token());
}

TEST_F(KeychainSession, SignOutNeedsNoService) {
    sign_in();
    EXPECT_EQ(call("account_logout").text, signed_out_text);
    EXPECT_FALSE(stored_token());
    EXPECT_EQ(studio_.requests().back(), "POST /v1/auth/logout");

    sign_in();
    studio_.service.stop();
    EXPECT_EQ(call("account_logout").text, signed_out_text);
    EXPECT_FALSE(stored_token());
    EXPECT_EQ(call("account_logout").text, signed_out_text) << "signed out already";
}

}  // namespace
}  // namespace orvane_studio

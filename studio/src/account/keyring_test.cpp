// Runs under with_test_keyring.sh: a private gnome-keyring on its own bus.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "studio/src/account/client.h"
#include "studio/src/account/secret_store.h"
#include "studio/src/account/tool_run.h"

namespace orvane_studio::account {
namespace {

// Reads the entry with a separate program instead of the store, which shows that another client
// finds it under the same two attributes. None when the tool gives no run or a non-zero exit
// status.
std::optional<std::string> secret_tool_lookup() {
    const auto run = run_tool("/usr/bin/secret-tool",
                              {"lookup", "service", "Orvane Studio", "account", "session"}, "");
    if (!run || run->status != 0) return std::nullopt;
    return run->output;
}

TEST(KeyringTest, SetGetEraseAgainstTheSecretService) {
    const auto store = system_secret_store();
    ASSERT_TRUE(store->set("token-1"));
    ASSERT_TRUE(store->set("token \"2\"\\"));  // replaces the first
    EXPECT_EQ(store->get(), "token \"2\"\\");
    EXPECT_EQ(secret_tool_lookup(), "token \"2\"\\");
    // store.get() is the unique_ptr's raw pointer, unlike store->get(), which reads the secret.
    // Ownership stays with store, so it must outlive setup.
    const CallSetup setup{.secrets = store.get()};
    EXPECT_EQ(token(setup), "token \"2\"\\");
    EXPECT_EQ(token(), "token \"2\"\\") << "the system's keychain by default";

    EXPECT_TRUE(store->erase());
    EXPECT_FALSE(store->get());
    EXPECT_FALSE(secret_tool_lookup());
    EXPECT_TRUE(store->erase()) << "erasing nothing";

    // Storing an empty text succeeds, so the missing token below comes from how token treats it,
    // not from a failed set.
    ASSERT_TRUE(store->set(""));
    EXPECT_FALSE(token(setup)) << "an empty secret is no token";
    EXPECT_TRUE(store->erase());
}

}  // namespace
}  // namespace orvane_studio::account

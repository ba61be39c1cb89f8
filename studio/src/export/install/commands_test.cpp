// The four install commands through the command core: their answers, and
// formats refused as the arguments are read, before anything is installed.
#include "studio/src/export/install/commands.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "studio/src/export/install/install_testing.h"
#include "studio/src/main/core/dispatcher.h"

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Runs the command core as the program would: the executor loop has its own thread, while the
// test's thread submits calls and waits for their replies.
class InstallCommands : public ::testing::Test, public export_::testing::InstallHome {
protected:
    InstallCommands() {
        CommandTable table;
        add_install_commands(table, export_::this_machine());
        core_ = std::make_unique<Core>(std::move(table), nullptr);
        // Started last, because the loop uses core_ from its first step.
        loop_ = std::thread([this] { core_->executor().run(); });
    }
    ~InstallCommands() override {
        // The loop has to be told to end before the join, or the join would wait forever. The join
        // in turn has to come before core_ is destroyed, since the thread still uses its executor.
        core_->executor().stop();
        loop_.join();
    }

    Reply call(const std::string& name, Json args) {
        // A std::promise cannot be copied. Behind a shared pointer the reply callback can be, and
        // it keeps the promise alive until the reply arrives.
        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        core_->submit({name, std::move(args),
                       Responder(name, [promise](Reply r) { promise->set_value(std::move(r)); })});
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion can only stand in a function
        // that returns void.
        EXPECT_EQ(answer.wait_for(20s), std::future_status::ready) << name;
        return answer.get();
    }

    // The InstallHome base is constructed before the members, so its folders can be used in this
    // initializer.
    fs::path project = make_project("Bass", export_::testing::project_json("com.me.bass", "Bass"));
    std::unique_ptr<Core> core_;
    std::thread loop_;
};

TEST_F(InstallCommands, AnswerTheStatus) {
    const std::string dir = project.string();
    const std::string file = (home / ".clap/Bass.clap").string();
    // Compared as text, so the order of the keys and the spacing count as well. The path is the
    // first name free_name tries, as no other Bass.clap is in the folder.
    const std::string linked =
        R"({"installed":[["clap",")" + file +
        R"("]],"liveLink":true,"installedName":"Bass","installedVendor":"Me",)"
        R"("installedVersion":"1.0.0","engineOutdated":false})";
    const Reply installed =
        call("install_plugin", {{"dir", dir}, {"formats", {"clap"}}, {"live", true}});
    ASSERT_EQ(installed.kind, Reply::Kind::json) << installed.text;
    EXPECT_EQ(installed.text, linked);
    EXPECT_EQ(call("install_status", {{"dir", dir}}).text, linked);

    const Reply unlinked = call("set_live_link", {{"dir", dir}, {"on", false}});
    EXPECT_EQ(Json::parse(unlinked.text)["liveLink"], false) << unlinked.text;
    const Reply removed = call("uninstall_plugin", {{"dir", dir}});
    EXPECT_EQ(Json::parse(removed.text)["installed"], Json::array()) << removed.text;
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(InstallCommands, RefuseWhatTheyCannotRead) {
    const std::string dir = project.string();
    // nlohmann::json makes an object of a brace list whose elements are all pairs led by a string;
    // {"clap", 1} holds no such pairs and stays an array. The NUL case passes the length 3,
    // without which the string would end after "a".
    const std::pair<Json, std::string> cases[] = {
        {{{"dir", dir}, {"formats", {"clap", "aux"}}, {"live", false}},
         "invalid args `formats` for command `install_plugin`: unknown variant `aux`, expected "
         "one of `au`, `vst3`, `clap`"},
        {{{"dir", dir}, {"formats", {"clap", 1}}, {"live", false}},
         "invalid args `formats` for command `install_plugin`: invalid type: integer `1`, "
         "expected a string"},
        {{{"dir", dir}, {"formats", {"clap"}}},
         "invalid args `live` for command `install_plugin`: command install_plugin missing "
         "required key live"},
        {{{"dir", std::string("a\0b", 3)}, {"formats", {"clap"}}, {"live", false}},
         "Invalid argument (os error 22)"},
    };
    for (const auto& [args, error] : cases) {
        const Reply reply = call("install_plugin", args);
        EXPECT_EQ(reply.kind, Reply::Kind::error) << args.dump();
        EXPECT_EQ(reply.text, error);
    }
    // Each list above holds the valid "clap", so an install begun before all arguments were read
    // would have left this folder behind.
    EXPECT_FALSE(fs::exists(home / ".clap")) << "nothing was installed";
    // A folder without a project is an error, not a status with nothing installed.
    EXPECT_EQ(call("install_status", {{"dir", projects.string() + "/none"}}).kind,
              Reply::Kind::error);
}

}  // namespace
}  // namespace orvane_studio

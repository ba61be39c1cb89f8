// The three font commands through the command core: their answers, and the
// event loop staying free while a body waits on the service.
#include "studio/src/fonts/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/fonts/testing/font_stand_in.h"
#include "studio/src/library/projects/projects_dir.h"
#include "studio/src/main/core/dispatcher.h"

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

class FontCommands : public ::testing::Test {
protected:
    FontCommands() {
        service_.metadata_base = stand_in_.base();
        service_.css_base = stand_in_.base();
        service_.cache = fs::path(folder_.path()) / "cache";
        stand_in_.set_metadata(
            {R"({"familyMetadataList":[{"family":"Open Sans","fonts":{"400":1}}]})"});
        stand_in_.set_css({"url('{files}/f.ttf')"});
        // 1500 bytes, above the 1000 a download needs to count as a font file.
        stand_in_.set_file("f.ttf", std::string(1500, 'f'));
        CommandTable table;
        add_font_commands(table, service_);
        // Needs no service, so its answer shows whether the loop is free.
        table.add({"quick", {}, Kind::sync, [](const Args&, App&) { return Reply::json("1"); }});
        core_ = std::make_unique<Core>(std::move(table), nullptr);
        loop_ = std::thread([this] { core_->executor().run(); });
    }
    // stop() lets run() return and join() waits for that, so the loop no longer uses core_ when
    // the members are destroyed.
    ~FontCommands() override {
        core_->executor().stop();
        loop_.join();
    }

    // The reply callback shares ownership of the promise, so the promise outlasts this call and
    // the caller holds only the future.
    std::future<Reply> start(const std::string& name, Json args = Json::object()) {
        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        core_->submit({name, std::move(args),
                       Responder(name, [promise](Reply r) { promise->set_value(std::move(r)); })});
        return answer;
    }
    Reply call(const std::string& name, Json args = Json::object()) {
        auto answer = start(name, std::move(args));
        EXPECT_EQ(answer.wait_for(10s), std::future_status::ready) << name;
        return answer.get();
    }

    orvane::testing::TempFolder folder_;
    testing::FolderEnv home_{{{"HOME", folder_.file("home")}}};
    fonts::testing::FontStandIn stand_in_;
    fonts::FontService service_;
    std::unique_ptr<Core> core_;
    std::thread loop_;
};

// The steps build on each other: the preview fills the cache, and the later install of the same
// variant copies that file.
TEST_F(FontCommands, AnswersOfTheThreeCommands) {
    const Reply list = call("google_fonts");
    ASSERT_EQ(list.kind, Reply::Kind::json) << list.text;
    EXPECT_EQ(list.text,
              R"([{"family":"Open Sans","category":"","variants":["400"],"popularity":99999}])");

    // The list offers only 400, yet 700i is answered: a preview asks the style sheet and does not
    // look into the catalogue.
    const Reply preview =
        call("google_font_preview", {{"family", "Open Sans"}, {"variant", "700i"}});
    ASSERT_EQ(preview.kind, Reply::Kind::json) << preview.text;
    EXPECT_EQ(preview.text, R"({"name":"Open Sans 700 italic","path":")" +
                                (service_.cache / "Open_Sans-700i.ttf").string() + R"("})");

    // Fonts go only into a project of the projects folder.
    const Reply outside =
        call("google_font_install",
             {{"dir", folder_.path()}, {"family", "Open Sans"}, {"variant", "700i"}});
    EXPECT_EQ(outside.text, "not a Orvane project");
    const std::string project = (library::projects_dir() / "Project").string();
    fs::create_directories(project);
    std::ofstream(project + "/project.json") << "{}";
    const Reply install = call("google_font_install",
                               {{"dir", project}, {"family", "Open Sans"}, {"variant", "700i"}});
    ASSERT_EQ(install.kind, Reply::Kind::json) << install.text;
    EXPECT_EQ(install.text,
              R"({"name":"Open Sans 700 italic","path":"assets/fonts/Open_Sans-700i.ttf"})");
    EXPECT_TRUE(fs::is_regular_file(project + "/assets/fonts/Open_Sans-700i.ttf"));

    // Asks for Roboto because Open Sans 700i is cached by now and would be answered without
    // reading this sheet.
    stand_in_.set_css({"none"});
    const Reply refused = call("google_font_preview", {{"family", "Roboto"}, {"variant", "400"}});
    EXPECT_EQ(refused.kind, Reply::Kind::error);
    EXPECT_EQ(refused.text, "Google Fonts has no file for Roboto 400");
    // The length of 3 keeps the NUL inside the string; without it the text would end after "a".
    const Reply bad_dir =
        call("google_font_install",
             {{"dir", std::string("a\0b", 3)}, {"family", "Open Sans"}, {"variant", "700i"}});
    EXPECT_EQ(bad_dir.kind, Reply::Kind::error);
    EXPECT_EQ(bad_dir.text, "Invalid argument (os error 22)");
}

TEST_F(FontCommands, TheFontServiceIsTheStyleSheetsAddress) {
    const Reply answer = call("font_service");
    ASSERT_EQ(answer.kind, Reply::Kind::json);
    // The answer is JSON text, a quoted string, so it is parsed before it is compared.
    EXPECT_EQ(Json::parse(answer.text), stand_in_.base());
}

TEST_F(FontCommands, ASyncCommandAnswersWhileTheCatalogueWaits) {
    stand_in_.set_delay(2s);
    auto list = start("google_fonts");
    // Waits up to 200 times 10 ms for the request to arrive, so that "quick" is sent while the
    // catalogue is really waiting.
    for (int i = 0; i < 200 && stand_in_.requests() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(stand_in_.requests(), 1u);
    EXPECT_EQ(call("quick").text, "1");
    // Without this check "quick" could have been answered after the catalogue had finished.
    EXPECT_EQ(list.wait_for(0s), std::future_status::timeout) << "the catalogue still waits";
    ASSERT_EQ(list.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(list.get().kind, Reply::Kind::json);
}

}  // namespace
}  // namespace orvane_studio

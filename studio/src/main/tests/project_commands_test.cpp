// The project commands through the dispatcher, on projects made from the
// templates in the studio's temporary HOME: opening into the live engine,
// saving with and without a load, the folder rule of the writes, deletion,
// imports, thumbnails and the lists; and the same without audio.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/testing/wav_bytes.h"
#include "studio/src/audio/audio_testing.h"
#include "studio/src/main/tests/fake_studio.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using testing::FakeStudio;
namespace fs = std::filesystem;

// Runs the project commands on real folders below a temporary HOME and checks their three effects
// separately: the file on disk, the graph in the live engine, and the session that follows the
// open project. A case first makes a project from a template through create(), then opens,
// updates, saves or deletes it and compares all that should have changed with all that should not.
// Opening and updating touch the engine and the session, whereas saving touches the file alone.
// The last case repeats opening and updating with failed audio, where a private engine does the
// checking.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds one studio per case, so projects, session and engine start afresh. The helpers turn
// replies into values that a case can compare before and after a command.
class ProjectCommands : public ::testing::Test {
protected:
    FakeStudio studio;

    // Answers the new project's folder. A failure is recorded but not fatal, and gives an empty
    // string, since reading a non-string reply as text would throw.
    std::string create(const char* template_id, const std::string& name) {
        const Json made = studio.json(
            "create_project", Json{{"template", template_id}, {"name", name}, {"vendor", "Me"}});
        EXPECT_TRUE(made.is_string()) << made;
        return made.is_string() ? made.get<std::string>() : "";
    }
    Reply call(const std::string& name, const std::string& dir, const std::string& json = "") {
        Json args{{"dir", dir}};
        // The two writing commands get "json" even when it is empty, so empty text is sent as
        // such; for the other commands the key is left out.
        if (!json.empty() || name == "update_project" || name == "save_project")
            args["json"] = json;
        return studio.call(name, args);
    }
    // The peak of a few blocks of the output, with the preview loop playing.
    float output_peak() {
        // Renders 8 * 256 = 2048 frames, so a call moves playback on. The caller must have started
        // the transport.
        float peak = 0.0f;
        for (int i = 0; i < 8; ++i)
            peak = std::max(peak, audio::testing::peak(studio.backend->render(256)));
        return peak;
    }
    std::string session_product() {
        // The id is copied for the return value while the lock is still held.
        const std::lock_guard<std::mutex> guard(studio.state.followed_project.lock);
        return studio.state.followed_project.session.product_id;
    }
};

TEST_F(ProjectCommands, OpenLoadsTheEngineAndAMissingProjectChangesNothing) {
    const std::string dir = create("drive", "Crunch");
    const Json opened = studio.json("open_project", Json{{"dir", dir}});
    // The reply carries the file's text unchanged, not a parsed and rewritten form.
    EXPECT_EQ(opened["json"], read_file(fs::path(dir) / "project.json"));
    EXPECT_EQ(opened["error"], nullptr);
    const std::string product = session_product();
    // The project name appears in lower case in the id, and the final dot shows that a further
    // part follows it.
    EXPECT_EQ(product.rfind("com.orvane.user.crunch.", 0), 0u) << product;
    // The index is negative when the engine has no such parameter, so zero or more proves that the
    // project's graph was loaded.
    EXPECT_GE(ov_engine_param_index(studio.engine(), "drive"), 0);
    ASSERT_EQ(studio.call("transport", Json{{"play", true}}).text, "null");
    ASSERT_GT(output_peak(), 0.0f);

    // A failed opening must leave session and sound as they were, which is why both were recorded
    // before it.
    const Reply missing = call("open_project", studio.home().file("Music/nothing"));
    EXPECT_EQ(missing.kind, Reply::Kind::error);
    EXPECT_EQ(missing.text, "No such file or directory (os error 2)");
    EXPECT_EQ(session_product(), product);
    EXPECT_GT(output_peak(), 0.0f) << "the previous project still plays";
    // Without the NUL this is the valid project, so opening a path cut at that byte would succeed
    // where an error is due.
    EXPECT_EQ(call("open_project", dir + std::string("\0", 1)).text,
              "Invalid argument (os error 22)");
}

TEST_F(ProjectCommands, AProjectTheEngineRefusesOpensWithItsError) {
    const std::string dir = create("blank", "Odd");
    Json project = Json::parse(read_file(fs::path(dir) / "project.json"));
    project["graph"]["nodes"].push_back({{"id", "bad"}, {"type", "no-such-module"}});
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the project is opened.
    std::ofstream(fs::path(dir) / "project.json") << project.dump(2);
    const Json opened = studio.json("open_project", Json{{"dir", dir}});
    EXPECT_EQ(opened["json"], project.dump(2));
    // The command itself succeeds and carries the engine's complaint beside the text, so the user
    // can still edit a project that does not load.
    EXPECT_TRUE(opened["error"].is_string()) << opened;
    EXPECT_EQ(session_product(), project["product"]["id"]) << "the session follows it all the same";
}

TEST_F(ProjectCommands, UpdateSavesEvenWhatTheEngineRefuses) {
    const std::string good = create("drive", "Good");
    const std::string dir = create("glue", "Broken");
    ASSERT_EQ(studio.json("list_projects").size(), 2u);
    const Reply updated = call("update_project", dir, "{x");
    // The reply is of the json kind because the save worked; its value is the load error, or null
    // when the engine took the project.
    ASSERT_EQ(updated.kind, Reply::Kind::json);
    const Json error = Json::parse(updated.text);
    ASSERT_TRUE(error.is_string());
    EXPECT_EQ(error.get<std::string>().rfind("project.json is not valid JSON: ", 0), 0u) << error;
    EXPECT_EQ(read_file(fs::path(dir) / "project.json"), "{x");
    const Json list = studio.json("list_projects");
    // A folder whose project.json does not parse drops out of the list, although its file was
    // written.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["dir"], good);

    const std::string text = read_file(fs::path(good) / "project.json");
    // Updating also makes the session follow that project, though it was never opened here.
    EXPECT_EQ(call("update_project", good, text).text, "null");
    EXPECT_EQ(session_product(), Json::parse(text)["product"]["id"]);
}

// Values turned in one project stay with it: reopening it keeps them,
// opening another starts that one at its own start values, and a control
// whose range or start value changes takes its new start value.
TEST_F(ProjectCommands, PreviewValuesBelongToTheOpenProject) {
    const std::string first = create("drive", "First");
    const std::string second = create("drive", "Second");
    // Asks again at each use, since the cases below compare the live value after each command.
    const auto drive = [&] { return studio.json("get_params", Json{{"ids", {"drive"}}})["drive"]; };
    studio.json("open_project", Json{{"dir", first}});
    ASSERT_EQ(studio.call("set_param", Json{{"id", "drive"}, {"value", 36.0}}).text, "null");
    studio.json("open_project", Json{{"dir", first}});
    EXPECT_EQ(drive(), 36.0) << "the same project reloads with its values";
    // Both projects come from one template and share the id "drive", so 36 would carry over if
    // values were kept by id alone.
    studio.json("open_project", Json{{"dir", second}});
    EXPECT_EQ(drive(), 12.0) << "another project starts at its start values";

    ASSERT_EQ(studio.call("set_param", Json{{"id", "drive"}, {"value", 30.0}}).text, "null");
    Json project = Json::parse(read_file(fs::path(second) / "project.json"));
    project["parameters"][1]["name"] = "Colour";  // another control changes otherwise
    EXPECT_EQ(call("update_project", second, project.dump(2)).text, "null");
    EXPECT_EQ(drive(), 30.0) << "an unchanged control keeps its value";
    // The value 30 would still lie below the new maximum of 48, so the 20 expected below proves a
    // reset to the new start value and not a clamp.
    project["parameters"][0]["max"] = 48;
    project["parameters"][0]["default"] = 20;
    EXPECT_EQ(call("update_project", second, project.dump(2)).text, "null");
    EXPECT_EQ(drive(), 20.0) << "a changed range starts the control at its new start value";
}

TEST_F(ProjectCommands, SaveWritesTheFileAndLeavesTheEngineAlone) {
    const std::string dir = create("drive", "Saved");
    ASSERT_EQ(studio.json("open_project", Json{{"dir", dir}})["error"], nullptr);
    Json project = Json::parse(read_file(fs::path(dir) / "project.json"));
    // Both edits would show at once if saving loaded the project: "drive" would be gone from the
    // engine and the session would follow com.other.
    project["parameters"] = Json::array();
    project["product"]["id"] = "com.other";
    const std::string text = project.dump(2);
    EXPECT_EQ(call("save_project", dir, text).text, "null");
    const auto first = fs::last_write_time(fs::path(dir) / "project.json");
    EXPECT_EQ(call("save_project", dir, text).text, "null");
    EXPECT_EQ(read_file(fs::path(dir) / "project.json"), text);
    // Not earlier is all that can be asked: two saves may fall within one tick of the file clock.
    EXPECT_GE(fs::last_write_time(fs::path(dir) / "project.json"), first);
    EXPECT_GE(ov_engine_param_index(studio.engine(), "drive"), 0) << "the graph is untouched";
    EXPECT_NE(session_product(), "com.other");
}

TEST_F(ProjectCommands, WritesGoOnlyIntoProjectFoldersOfTheProjectsFolder) {
    const std::string dir = create("blank", "Mine");
    const std::string before = read_file(fs::path(dir) / "project.json");
    fs::create_directories(studio.home().file("elsewhere"));
    // This folder does hold a project.json, so its place outside the projects folder is the reason
    // for its refusal.
    std::ofstream(studio.home().file("elsewhere/project.json")) << "{}";
    const std::string projects = fs::path(dir).parent_path().string();
    // The refused paths are a project elsewhere, the projects folder itself, a dot-dot route back
    // to a valid project, a folder that does not exist and a relative path. The NUL case has the
    // system's error text instead, because such a path is invalid before any folder rule applies.
    const struct {
        std::string dir;
        const char* error;
    } cases[] = {
        {studio.home().file("elsewhere"), "not a Orvane project"},
        {projects, "not a Orvane project"},
        {dir + "/../Mine", "not a Orvane project"},
        {projects + "/New", "not a Orvane project"},
        {"relative/Mine", "not a Orvane project"},
        {dir + std::string("\0", 1), "Invalid argument (os error 22)"},
    };
    for (const auto& c : cases) {
        // Both writing commands must keep the same rule, so they share the table.
        for (const char* command : {"save_project", "update_project"}) {
            const Reply r = call(command, c.dir, "{\"written\":true}");
            EXPECT_EQ(r.kind, Reply::Kind::error) << command << " " << c.dir;
            EXPECT_EQ(r.text, c.error) << command << " " << c.dir;
        }
    }
    // An error reply alone would not show that nothing was written, so the files and the folders
    // that must not appear are checked as well.
    EXPECT_EQ(read_file(studio.home().file("elsewhere/project.json")), "{}");
    EXPECT_FALSE(fs::exists(projects + "/project.json"));
    EXPECT_FALSE(fs::exists(projects + "/New"));
    EXPECT_EQ(read_file(fs::path(dir) / "project.json"), before);
}

TEST_F(ProjectCommands, DeletingTheOpenProjectKeepsItPlaying) {
    const std::string dir = create("drive", "Gone");
    ASSERT_EQ(studio.json("open_project", Json{{"dir", dir}})["error"], nullptr);
    ASSERT_EQ(studio.call("transport", Json{{"play", true}}).text, "null");
    EXPECT_EQ(call("delete_project", dir).text, "null");
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(studio.json("list_projects").empty());
    // The engine plays from the graph it has loaded and does not need the folder any more.
    EXPECT_GT(output_peak(), 0.0f);
    EXPECT_GE(ov_engine_param_index(studio.engine(), "drive"), 0);
    // The folder rule guards deletion too: the temporary HOME exists but is no project, and
    // removing it would take everything with it.
    EXPECT_EQ(call("delete_project", studio.home().path()).text, "not a Orvane project");
}

TEST_F(ProjectCommands, ImportsAnswerTheLibrarysResults) {
    const std::string dir = create("blank", "Imports");
    // Three bytes that are no image are enough, as the import is judged here by the name it gives
    // the copy.
    const std::string logo = studio.home().write("Logo.png", {1, 2, 3});
    const auto asset = [&] {
        return studio.call("import_asset", Json{{"dir", dir}, {"source", logo}}).text;
    };
    EXPECT_EQ(asset(), "\"assets/Logo.png\"");
    // A taken name gets a number before the extension, so the first import is not overwritten.
    EXPECT_EQ(asset(), "\"assets/Logo-2.png\"");
    // The root folder has no last part that could serve as a file name.
    EXPECT_EQ(studio.call("import_asset", Json{{"dir", dir}, {"source", "/"}}).text,
              "invalid file name");
    const std::string wav = studio.home().write(
        "Kick.wav", orvane::testing::floatWav(std::vector<float>(480, 0.25f), {}, 48000));
    // The sample's name is the file name without its extension, and root is null for this file.
    EXPECT_EQ(studio.call("import_sample", Json{{"dir", dir}, {"source", wav}}).text,
              R"({"file":"assets/samples/Kick.wav","root":null,"name":"Kick"})");
    EXPECT_TRUE(fs::exists(fs::path(dir) / "assets/samples/Kick.wav"));
    const Reply broken = studio.call(
        "import_sample", Json{{"dir", dir}, {"source", studio.home().file("none.wav")}});
    EXPECT_EQ(broken.kind, Reply::Kind::error);
    EXPECT_EQ(
        studio.call("import_sample", Json{{"dir", dir + std::string("\0", 1)}, {"source", wav}})
            .text,
        "Invalid argument (os error 22)");
}

TEST_F(ProjectCommands, ThumbnailsAreRawPngBytes) {
    const std::string dir = create("timbre", "Pictured");
    const Reply png = studio.call("project_thumbnail", Json{{"dir", dir}, {"width", 560}});
    ASSERT_EQ(png.kind, Reply::Kind::bytes) << png.text;
    // The width is read from bytes 16 to 19 and the height follows up to byte 23, so a PNG has to
    // be longer than this before its header can be indexed.
    ASSERT_GT(png.bytes.size(), 24u);
    EXPECT_EQ(Bytes(png.bytes.begin(), png.bytes.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    // PNG stores the width with the high byte first: 560 is 2 * 256 + 48, so byte 18 holds 2 and
    // byte 19 holds 48.
    EXPECT_EQ(png.bytes[18] << 8 | png.bytes[19], 560);
    const Reply missing =
        studio.call("project_thumbnail", Json{{"dir", dir + "/none"}, {"width", 560}});
    EXPECT_EQ(missing.text, "No such file or directory (os error 2)");
    EXPECT_EQ(
        studio.call("project_thumbnail", Json{{"dir", std::string("/p\0", 3)}, {"width", 1}}).text,
        "Invalid argument (os error 22)");
}

TEST_F(ProjectCommands, WithoutAProjectsFolderTheListsAreEmptyAndTheTenTemplates) {
    // No project was created yet in this case; the missing folder gives an empty list and not an
    // error.
    EXPECT_EQ(studio.call("list_projects").text, "[]");
    const Json templates = studio.json("list_templates");
    ASSERT_EQ(templates.size(), 10u);
    // The first and last ids pin the ends of the list, so a change of order fails as well as a
    // change of count.
    EXPECT_EQ(templates[0]["id"], "analog");
    EXPECT_EQ(templates[9]["id"], "wavetable");
    const Reply unknown =
        studio.call("create_project", Json{{"template", "nope"}, {"name", "X"}, {"vendor", ""}});
    EXPECT_EQ(unknown.text, "unknown template 'nope'");
}

TEST(ProjectCommandsWithoutAudio, OpenAndUpdateCheckTheProjectOnThePrivateEngine) {
    FakeStudio studio(FakeStudio::Audio::failed);
    const Json made = studio.json("create_project",
                                  Json{{"template", "drive"}, {"name", "Quiet"}, {"vendor", ""}});
    const std::string dir = made.get<std::string>();
    const Json opened = studio.json("open_project", Json{{"dir", dir}});
    // With audio failed, a null error means that the project was really checked by an engine, not
    // that the check was skipped.
    EXPECT_EQ(opened["error"], nullptr) << "not the audio error";
    // The preview's own engine stands in for the audio one, and its handle is used directly to
    // look for the parameter.
    ov_engine* own = studio.state.preview.preview->own_engine->handle();
    EXPECT_GE(ov_engine_param_index(own, "drive"), 0) << "the preview plays the opened project";
    Json project = Json::parse(opened["json"].get<std::string>());
    project["graph"]["nodes"].push_back({{"id", "bad"}, {"type", "no-such-module"}});
    const Reply refused =
        studio.call("update_project", Json{{"dir", dir}, {"json", project.dump(2)}});
    // As with working audio, the text is saved and the refusal comes back as the reply's value,
    // naming the module that the engine does not know.
    ASSERT_EQ(refused.kind, Reply::Kind::json);
    EXPECT_NE(refused.text.find("no-such-module"), std::string::npos) << refused.text;
    // Sending the opened text again must load cleanly, so the refusal before it leaves nothing
    // behind in the private engine.
    EXPECT_EQ(studio.call("update_project", Json{{"dir", dir}, {"json", opened["json"]}}).text,
              "null");
}

}  // namespace
}  // namespace orvane_studio

// The Mac export command as the page meets it (answers and "mac-export"
// events through the loopback adapter), and the whole command table.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "studio/src/export/install/install_testing.h"
#include "studio/src/export/mac/mac_export.h"
#include "studio/src/export/shells.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/main/adapter/adapter.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/context/context.h"

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using export_::MacExport;
using export_::MacProgress;
using export_::MacProgressCallback;
using export_::testing::write_file;
using namespace std::chrono_literals;

// What the fake build service was asked.
struct PublishCall {
    fs::path project, shells, zip;
    bool instrument;
};

// The export_mac command on a core with the loopback adapter, the build
// service a fake that reports `stages` and writes nothing.
class MacExportCommand : public ::testing::Test {
protected:
    // Builds in order of dependence: the core, the thread that runs its loop, the adapter on that
    // core, then the listener that connects to the adapter. A test body starts once the stream is
    // known to deliver.
    MacExportCommand() {
        CommandTable table;
        export_::add_mac_export_command(
            table, [this](const fs::path& project, const fs::path& shells, const fs::path& zip,
                          bool instrument, const MacProgressCallback& progress) {
                // The fake reads the fixture's members when it is called, so a test can fill
                // `stages` after construction. Each stage is reported before the result is
                // returned, hence before the page gets its answer.
                calls.push_back({project, shells, zip, instrument});
                for (const MacProgress& stage : stages) progress(stage);
                return library::Result<fs::path>(zip);
            });
        core = std::make_unique<Core>(std::move(table), nullptr);
        loop = std::thread([this] { core->executor().run(); });
        adapter = std::make_unique<Adapter>(*core, main::inner());
        listener = std::thread([this] { listen(); });
        // The stream is attached once a probe comes through it.
        for (int i = 0; i < 200 && !received("probe"); ++i) {
            // Repeated because an event emitted before the stream is attached would be missed. It
            // gives up after about 5 seconds (200 times 25 ms). Leftover probe lines do no harm,
            // as mac_export_lines() passes over them.
            core->emit("probe", nullptr);
            std::this_thread::sleep_for(25ms);
        }
        EXPECT_TRUE(received("probe"));
    }
    // Each step lets the next one finish: without the stream, the listener's request returns and
    // can be joined; then the loop is stopped and joined. It has to happen here, because the lock,
    // the condition and the text are declared after the threads and would be destroyed before
    // them, and destroying a joinable std::thread ends the program.
    ~MacExportCommand() override {
        adapter.reset();  // ends the event stream
        listener.join();
        core->executor().stop();
        loop.join();
    }

    // Returns a new client each time, so the event request that stays open and the command posts
    // do not share one. The session cookie carries the adapter's own token, and a read gives up
    // after 10 seconds.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", adapter->port());
        c.set_default_headers({{"Cookie", std::string(kSessionCookie) + "=" + adapter->token()}});
        c.set_read_timeout(10, 0);
        return c;
    }

    // Returns the HTTP status and body. Status 0 means that no response came at all, which cannot
    // be confused with a real 200 or 400.
    std::pair<int, std::string> call(const fs::path& dir, const fs::path& dest) {
        const Json args = {{"dir", dir.string()}, {"dest", dest.string()}};
        auto reply = client().Post("/ipc/export_mac", args.dump(), "application/json");
        if (!reply) return {0, "no answer"};
        return {reply->status, reply->body};
    }

    // The "mac-export" lines that came before a marker event emitted now.
    std::vector<std::string> mac_export_lines() {
        // The counter makes each marker new, so one left in the text by an earlier call is not
        // mistaken for this one.
        const std::string marker = "marker " + std::to_string(++markers);
        // Events share one stream, so once the marker has arrived, the ones emitted before it have
        // arrived too. That is what lets an empty result mean "no event" rather than "not yet".
        core->emit(marker, nullptr);
        std::unique_lock<std::mutex> guard(lock);
        // Gives up the lock while waiting, so the listener can append. After 10 seconds it goes on
        // with whatever has arrived.
        arrived.wait_for(guard, 10s, [&] { return text.find(marker) != std::string::npos; });
        std::vector<std::string> lines;
        std::size_t at = 0;
        // Looks at complete lines and stops at the marker. If the marker is there but its newline
        // is not, the loop ends at the start of that unfinished line.
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = text.substr(at, end - at);
            if (line.find(marker) != std::string::npos) break;
            if (line.find("\"mac-export\"") != std::string::npos) lines.push_back(line);
        }
        // Drops what was read, so the next call reports new events only. The marker's line stays
        // behind and is skipped next time, as it holds neither the new marker nor "mac-export".
        text.erase(0, at);
        return lines;
    }

    // Searches for the name with its JSON quotes, so a longer name that merely contains it does
    // not match.
    bool received(const std::string& event) {
        const std::lock_guard<std::mutex> guard(lock);
        return text.find("\"" + event + "\"") != std::string::npos;
    }

    // Runs on the listener thread and returns when the stream ends. Chunks need not end at a line
    // break, so they are appended as they come and split into lines later.
    void listen() {
        client().Get("/events", [this](const char* data, std::size_t size) {
            {
                const std::lock_guard<std::mutex> guard(lock);
                text.append(data, size);
            }
            // Notified after the guard is released, so a woken waiter does not run straight into a
            // held lock.
            arrived.notify_all();
            // True asks httplib to keep reading; false would cancel the request.
            return true;
        });
    }

    // Declared before the paths because their initializers use it; members are initialized in
    // declaration order.
    orvane::testing::TempFolder temp;
    fs::path project = fs::path(temp.path()) / "My Synth";
    fs::path zip = fs::path(temp.path()) / "My Synth.zip";
    std::vector<MacProgress> stages;
    // Written by the command body and read by tests after call() has returned, so it has no lock
    // of its own.
    std::vector<PublishCall> calls;
    std::unique_ptr<Core> core;
    std::unique_ptr<Adapter> adapter;
    std::thread loop;  // the event loop
    std::thread listener;
    std::mutex lock;
    std::condition_variable arrived;
    std::string text;
    int markers = 0;
};

TEST_F(MacExportCommand, ProgressReachesThePageAsCompactRecordsInKeyOrder) {
    write_file(project / "project.json", R"({"graph": {"nodes": [{"type": "gain"}]}})");
    stages = {{"uploading", 0, 1234, 0}, {"queued", 0, 0, 3}};
    // The answer is the zip path encoded as a JSON string, hence the dump() on the expected side.
    EXPECT_EQ(call(project, zip), std::make_pair(200, Json(zip.string()).dump()));
    // Compared as raw text so that key order and spacing count. A plain nlohmann::json object
    // would sort the payload keys into done, position, stage, total.
    EXPECT_EQ(
        mac_export_lines(),
        (std::vector<std::string>{
            R"({"event":"mac-export","payload":{"stage":"uploading","done":0,"total":1234,"position":0}})",
            R"({"event":"mac-export","payload":{"stage":"queued","done":0,"total":0,"position":3}})"}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].project, project);
    EXPECT_EQ(calls[0].zip, zip);
    // The page sends just dir and dest, so the shells folder has to be filled in by the command.
    EXPECT_EQ(calls[0].shells, shell_dir());
    EXPECT_FALSE(calls[0].instrument);
}

TEST_F(MacExportCommand, TheInstrumentFlagFollowsTheGraph) {
    // One "synth" node among others is enough to set the flag; a graph with just a "gain" node
    // leaves it off.
    write_file(project / "project.json",
               R"({"graph": {"nodes": [{"type": "gain"}, {"type": "synth"}]}})");
    EXPECT_EQ(call(project, zip).first, 200);
    // Rewrites the same project between two calls, which shows that the graph is read again for
    // each export.
    write_file(project / "project.json", R"({"graph": {"nodes": [{"type": "gain"}]}})");
    EXPECT_EQ(call(project, zip).first, 200);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].instrument);
    EXPECT_FALSE(calls[1].instrument);
}

TEST_F(MacExportCommand, AProjectThatCannotBeReadOrParsedNeverReachesTheService) {
    // Gives the fake something to report, so a call that wrongly reached it would leave an event
    // as well as an entry in `calls`.
    stages = {{"uploading", 0, 1, 0}};
    // The project folder has not been written yet, so reading fails. The library's own error has
    // to reach the page unchanged, with status 400.
    EXPECT_EQ(call(project, zip), std::make_pair(400, library::read_project(project).error()));
    // Pins the wording itself, since the line above would accept whatever text the library gives.
    EXPECT_EQ(library::read_project(project).error(), "No such file or directory (os error 2)");
    write_file(project / "project.json", "{x");
    const std::string json_error = library::parse_strict_json("{x").error();
    // Makes sure there is an error to compare with, so the next check cannot pass on two blank
    // texts.
    ASSERT_FALSE(json_error.empty());
    EXPECT_EQ(call(project, zip), std::make_pair(400, json_error));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(mac_export_lines().empty()) << "no event without an export";
}

TEST(MacExport, TheStandInAnswersOffline) {
    orvane::testing::TempFolder temp;
    write_file(fs::path(temp.path()) / "project.json", "{}");
    bool reported = false;
    const auto result = export_::export_mac(
        temp.path(), shell_dir(), fs::path(temp.path()) / "x.zip", export_::offline_mac_export(),
        [&](const MacProgress&) { reported = true; });
    EXPECT_EQ(result.error(), "offline");
    EXPECT_FALSE(reported);
}

TEST(MacExport, AFailedEmitIsDropped) {
    Events events;
    // Stands for a page that has closed: each emit on these events throws out of the transport.
    events.attach([](const std::string&, const nlohmann::ordered_json&) {
        throw std::runtime_error("the page is gone");
    });
    const MacProgressCallback progress = export_::mac_export_progress(events);
    // The exception has to stop inside the callback, or a lost page would abort a running export.
    // The second call shows that one failure does not break later reports.
    EXPECT_NO_THROW(progress({"building", 0, 0, 0}));
    EXPECT_NO_THROW(progress({"assembling", 0, 0, 0}));
}

// The command table: exactly the studio's 62 commands, each with its keys in
// reading order, their types and its kind.
TEST(CommandTable, HoldsExactlyTheStudiosCommands) {
    using T = ArgType;
    // One expected row. The keys are ArgSpec values like those of the real table, so they can be
    // compared field by field.
    struct Entry {
        const char* name;
        std::vector<ArgSpec> keys;
        Kind kind;
    };
    // Shorthand for a required text key; optional keys and other types are written out in full.
    const auto text = [](const char* key) { return arg(key, T::text); };
    const Kind sync = Kind::sync, async = Kind::async;
    const std::vector<Entry> expected = {
        {"app_info", {}, sync},
        {"audio_devices", {}, sync},
        {"set_audio_device", {optional_arg("name", T::text)}, sync},
        {"select_loop", {text("id")}, sync},
        {"select_phrase", {optional_arg("id", T::text)}, sync},
        {"play_note",
         {arg("kind", T::int32), arg("key", T::int32), arg("value", T::float32)},
         sync},
        {"transport",
         {optional_arg("play", T::boolean), optional_arg("bypass", T::boolean),
          optional_arg("volume", T::float32), optional_arg("tempo", T::float64),
          optional_arg("sidechain", T::boolean)},
         sync},
        {"meters", {arg("names", T::text_list)}, sync},
        {"get_params", {arg("ids", T::text_list)}, sync},
        {"set_param", {text("id"), arg("value", T::float64)}, sync},
        {"set_node_param", {text("node"), text("param"), arg("value", T::float64)}, sync},
        {"modules", {}, sync},
        {"dsp_check", {text("code")}, sync},
        {"midi_inputs", {}, sync},
        {"system_language", {}, sync},
        {"set_language", {text("lang")}, sync},
        {"cache_size", {}, sync},
        {"clear_cache", {}, sync},
        {"set_daw_follow", {arg("on", T::boolean)}, sync},
        {"open_link", {text("url")}, sync},
        {"show_folder", {text("path")}, sync},
        {"log_message", {text("message")}, sync},
        {"gui_load", {text("dir"), text("json")}, sync},
        {"gui_frame",
         {arg("w", T::int32), arg("h", T::int32), arg("force", T::boolean),
          optional_arg("since", T::uint32)},
         sync},
        {"gui_mouse",
         {arg("kind", T::int32), arg("x", T::float32), arg("y", T::float32), arg("mods", T::int32),
          arg("clicks", T::int32), arg("delta", T::float32)},
         sync},
        {"gui_boxes", {}, sync},
        {"gui_move_layer", {text("path"), arg("x", T::float32), arg("y", T::float32)}, sync},
        {"gui_preset_load", {arg("index", T::int32)}, sync},
        {"gui_control_cell", {text("dir"), text("json"), text("id")}, sync},
        {"gui_default_layout", {text("dir"), text("json")}, sync},
        {"asset_size", {text("dir"), text("rel")}, sync},
        {"list_projects", {}, sync},
        {"list_templates", {}, sync},
        {"create_project", {text("template"), text("name"), text("vendor")}, sync},
        {"open_project", {text("dir")}, sync},
        {"update_project", {text("dir"), text("json")}, sync},
        {"save_project", {text("dir"), text("json")}, sync},
        {"delete_project", {text("dir")}, sync},
        {"import_asset", {text("dir"), text("source")}, sync},
        {"import_sample", {text("dir"), text("source")}, sync},
        {"project_thumbnail", {text("dir"), arg("width", T::uint32)}, sync},
        {"font_service", {}, sync},
        {"google_fonts", {}, async},
        {"google_font_preview", {text("family"), text("variant")}, async},
        {"google_font_install", {text("dir"), text("family"), text("variant")}, async},
        {"load_audio_file", {text("path")}, async},
        {"install_status", {text("dir")}, sync},
        {"install_plugin",
         {text("dir"), arg("formats", T::text_list), arg("live", T::boolean)},
         async},
        {"uninstall_plugin", {text("dir")}, sync},
        {"set_live_link", {text("dir"), arg("on", T::boolean)}, sync},
        {"export_windows", {text("dir"), text("dest")}, async},
        {"export_mac", {text("dir"), text("dest")}, async},
        {"account_status", {arg("refresh", T::boolean)}, async},
        {"account_check", {text("email")}, async},
        {"account_start", {text("email"), text("lang"), optional_arg("signup", T::signup)}, async},
        {"account_verify", {text("email"), text("code")}, async},
        {"account_logout", {}, async},
        {"account_details", {}, async},
        {"account_set_newsletter", {arg("on", T::boolean)}, async},
        {"account_delete", {}, async},
        {"news_list", {text("lang")}, async},
        {"update_check", {}, async},
        {"update_install", {}, async},
    };
    ASSERT_EQ(expected.size(), 63u);

    const CommandTable table =
        command_table(offline_services(std::make_shared<updater::Pending>()));
    std::vector<std::string> names = table.names();
    // Both lists are sorted, so the order of registration does not matter, while a missing, extra
    // or doubled name still makes them differ.
    std::sort(names.begin(), names.end());
    std::vector<std::string> wanted;
    for (const Entry& entry : expected) wanted.push_back(entry.name);
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(names, wanted);

    for (const Entry& entry : expected) {
        // Adds the command's name to failures inside the loop, which would otherwise not say which
        // row they belong to.
        SCOPED_TRACE(entry.name);
        const Command* command = table.find(entry.name);
        // A missing command has already failed the name comparison; skipping it avoids a null
        // pointer and lets the remaining rows be checked.
        if (!command) continue;
        EXPECT_EQ(command->kind, entry.kind);
        // Fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(command->keys.size(), entry.keys.size());
        // Compares position by position, so two swapped keys fail even though both exist. For
        // play_note the order has to be kind, key, value.
        for (std::size_t i = 0; i < entry.keys.size(); ++i) {
            EXPECT_EQ(command->keys[i].key, entry.keys[i].key);
            EXPECT_EQ(command->keys[i].type, entry.keys[i].type) << entry.keys[i].key;
            EXPECT_EQ(command->keys[i].optional, entry.keys[i].optional) << entry.keys[i].key;
        }
    }
}

}  // namespace
}  // namespace orvane_studio

// The application commands through the dispatcher: the caches, DAW follow,
// the menu's language, links and folders handed to a recording stand-in for
// the open tool, and the page's log lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "engine/testing/temp_folder.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/main/commands/commands.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/main/state/app_state.h"

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The application commands on a core of their own, the open tool a script
// that writes each call's arguments, one per line after their count, to a record.
class AppCommands : public ::testing::Test {
protected:
    // Builds the script, the services and the link before the core, which gets the services
    // through its command table and the state as a plain pointer.
    AppCommands() {
        const std::string tool = home_.file("open-tool");
        std::ofstream(tool)
            << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" << record_
            << "'\n";
        // The script has to be executable, or starting it as the open tool would fail.
        fs::permissions(tool, fs::perms::owner_all);
        services_->open_tool = tool;
        // Notes each language before answering, so a call that fails is recorded too; "fail" is
        // the one language that gives an error.
        services_->install_menu = [this](const std::string& lang) -> std::optional<std::string> {
            installed_.push_back(lang);
            if (lang == "fail") return "menu failed";
            return std::nullopt;
        };
        // AppState starts with a null link, and the DAW follow test dereferences it.
        state_.remote = remote::Remote::start();
        core_ = std::make_unique<Core>(
            command_table(offline_services(std::make_shared<updater::Pending>()), services_),
            &state_);
    }

    // Sends one command through the dispatcher and blocks until its responder delivers the reply,
    // so a test reads like a plain function call. The wait has no limit: a command that is
    // accepted but never answers hangs the test.
    Reply call(const std::string& name, json args = json::object()) {
        std::promise<Reply> promise;
        auto answer = promise.get_future();
        Call c{name, std::move(args), Responder(name, [&](Reply r) { promise.set_value(r); })};
        EXPECT_TRUE(core_->invoke_handler(c)) << name;
        return answer.get();
    }

    // The record once it holds `lines` lines (at most 5 s), else as it is.
    std::string record(std::size_t lines) {
        std::string text;
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(record_);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            // The tool is a process of its own and may write after the command has replied, so the
            // record is read again until enough line ends are there.
            if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }

    // Declared first because the environment and the record path below are built from this folder.
    orvane::testing::TempFolder home_;
    testing::FolderEnv env_{{{"HOME", home_.path()}, {"XDG_CACHE_HOME", home_.file("cache")}}};
    std::string record_ = home_.file("record");
    std::shared_ptr<AppServices> services_ = std::make_shared<AppServices>();
    std::vector<std::string> installed_;
    // Declared before the core, so it is destroyed after it; the core holds a pointer to this
    // state.
    AppState state_;
    std::unique_ptr<Core> core_;
};

TEST_F(AppCommands, CachesInTheUsersCacheFolder) {
    const auto [fonts, thumbnails] = caches();
    EXPECT_EQ(fonts, fs::path(home_.file("cache")) / "Orvane" / "GoogleFonts");
    EXPECT_EQ(thumbnails, fs::path(home_.file("cache")) / "Orvane" / "Thumbnails");
    env_.set("XDG_CACHE_HOME", nullptr);
    env_.set("HOME", nullptr);
    // With neither variable set, the cache falls back to the temporary path of the user. The two
    // parent steps strip "GoogleFonts" and "Orvane" from the font folder.
    EXPECT_EQ(caches().first.parent_path().parent_path(), folders::user_temp_path());
}

TEST_F(AppCommands, CacheSizeAndClearing) {
    // No cache folder has been created yet, and that counts as size 0 rather than as an error.
    EXPECT_EQ(call("cache_size").text, "0");
    const auto [fonts, thumbnails] = caches();
    fs::create_directories(fonts / "Barlow");
    fs::create_directories(thumbnails);
    std::ofstream(fonts / "Barlow" / "a.ttf") << std::string(1000, 'a');
    std::ofstream(thumbnails / "b.png") << std::string(2000, 'b');
    EXPECT_EQ(call("cache_size").text, "3000");

    // A link counts its own size, not its target's.
    const fs::path big = home_.file("big");
    // One mebibyte, far more than the 3000 bytes of real files, so following the link would show
    // clearly in the sum.
    std::ofstream(big) << std::string(1 << 20, 'c');
    fs::create_symlink(big, thumbnails / "link");
    // This link points at the folder that contains the cache itself, so a walk that followed it
    // would come back to its own start.
    fs::create_directory_symlink(home_.path(), fonts / "home");
    struct stat link {};
    // lstat describes the link itself, where stat would give the size of the target.
    ASSERT_EQ(lstat((thumbnails / "link").c_str(), &link), 0);
    struct stat dir_link {};
    ASSERT_EQ(lstat((fonts / "home").c_str(), &dir_link), 0);
    EXPECT_EQ(call("cache_size").text, std::to_string(3000 + link.st_size + dir_link.st_size));

    EXPECT_EQ(call("clear_cache").text, "null");
    // Clearing a second time, with nothing left to remove, must succeed as well.
    EXPECT_EQ(call("clear_cache").text, "null");
    EXPECT_EQ(call("cache_size").text, "0");
    EXPECT_TRUE(fs::exists(big)) << "clearing follows no link";
    EXPECT_EQ(dir_size(home_.file("missing")), 0u);
}

TEST_F(AppCommands, DawFollowWithoutALink) {
    EXPECT_EQ(call("set_daw_follow", {{"on", true}}).text, "null");
    EXPECT_TRUE(state_.remote->follow.load());
    EXPECT_EQ(call("set_daw_follow", {{"on", false}}).text, "null");
    EXPECT_FALSE(state_.remote->follow.load());
}

TEST_F(AppCommands, LanguageOfTheMenu) {
    EXPECT_EQ(call("set_language", {{"lang", "de"}}).text, "null");
    // The error text of install_menu must come back unchanged as the error reply.
    const Reply failed = call("set_language", {{"lang", "fail"}});
    EXPECT_EQ(failed.kind, Reply::Kind::error);
    EXPECT_EQ(failed.text, "menu failed");
    EXPECT_EQ(installed_, (std::vector<std::string>{"de", "fail"}));

    // LANGUAGE is a list separated by colons: the first entry "it_IT" is taken and cut to its
    // language, "it". Further down, the "C" locale names no language and gives "en".
    env_.set("LANGUAGE", "it_IT:en");
    EXPECT_EQ(call("system_language").text, "\"it\"");
    env_.set("LANGUAGE", nullptr);
    env_.set("LC_ALL", "C.UTF-8");
    EXPECT_EQ(call("system_language").text, "\"en\"");
}

TEST_F(AppCommands, OpenLinkAllowsOnlyOurPages) {
    const auto& prefixes = allowed_link_prefixes();
    // The number also fixes the wait further down: 7 prefixes with 2 record lines each make 14,
    // and the last link brings the record to 16.
    ASSERT_EQ(prefixes.size(), 7u);
    std::string expected;
    for (const std::string& prefix : prefixes) {
        const std::string url = prefix + "a/b?c=1";
        EXPECT_EQ(call("open_link", {{"url", url}}).text, "null") << url;
        expected += "1\n" + url + "\n";
        // One tool at a time, so that the record keeps their order.
        EXPECT_EQ(record(std::count(expected.begin(), expected.end(), '\n')), expected);
    }

    const std::string allowed = prefixes.front();
    const std::string host = allowed.substr(8, allowed.size() - 9);
    // Near misses of an allowed prefix: another scheme, a longer host that begins with the allowed
    // one, no closing slash, a scheme in capitals, and the prefix placed later in the address.
    std::vector<std::string> refused = {"http://" + host + "/a", "https://" + host + "evil.com/",
                                        "https://" + host, "HTTPS://" + host + "/",
                                        "https://example.com/" + allowed};
    // Blanks, line ends, two blanks outside ASCII and a quote are refused even behind an allowed
    // prefix.
    for (const char* bad : {" ", "\t", "\n", "\r", "\u00a0", "\u3000", "\""})
        refused.push_back(allowed + "a" + bad + "b");
    for (const std::string& url : refused) {
        const Reply r = call("open_link", {{"url", url}});
        EXPECT_EQ(r.kind, Reply::Kind::error) << url;
        EXPECT_EQ(r.text, "not a Orvane page") << url;
    }
    EXPECT_EQ(call("open_link", {{"url", allowed + "last"}}).text, "null");
    EXPECT_EQ(record(16), expected + "1\n" + allowed + "last\n") << "a refused link starts nothing";

    // When the tool cannot be started, the system's error must reach the reply instead of a silent
    // success.
    services_->open_tool = home_.file("no-such-tool");
    const Reply missing = call("open_link", {{"url", allowed}});
    EXPECT_EQ(missing.kind, Reply::Kind::error);
    EXPECT_EQ(missing.text, "No such file or directory (os error 2)");
}

TEST_F(AppCommands, ShowFolderCreatesAndHandsTheAbsolutePath) {
    // The relative path below is resolved against the working directory. Its leading dash shows
    // why the tool gets an absolute path: a bare "-new/inner" could be read as an option.
    ASSERT_EQ(chdir(home_.path().c_str()), 0);
    EXPECT_EQ(call("show_folder", {{"path", "-new/inner"}}).text, "null");
    EXPECT_TRUE(fs::is_directory(home_.file("-new/inner")));
    EXPECT_EQ(record(2), "1\n" + home_.file("-new/inner") + "\n");

    std::ofstream(home_.file("plain")) << "x";
    // A plain file cannot be opened as a folder, nor can a folder be created below it. The wording
    // depends on the system error, so only the "(os error " part is checked.
    for (const std::string& path : {home_.file("plain"), home_.file("plain/below")}) {
        const Reply r = call("show_folder", {{"path", path}});
        EXPECT_EQ(r.kind, Reply::Kind::error) << path;
        EXPECT_NE(r.text.find("(os error "), std::string::npos) << r.text;
    }
    // The explicit length 3 keeps the zero byte in the string; a plain literal would end at "a".
    const Reply nul = call("show_folder", {{"path", std::string("a\0b", 3)}});
    EXPECT_EQ(nul.text, "Invalid argument (os error 22)");
    EXPECT_EQ(call("show_folder", {{"path", home_.path()}}).text, "null");
    // Four lines for two successful calls: the three failed calls in between started no tool.
    EXPECT_EQ(record(4), "1\n" + home_.file("-new/inner") + "\n1\n" + home_.path() + "\n");
}

TEST_F(AppCommands, LogMessageWritesOneLine) {
    // Control characters are written as escapes, so a message cannot begin a second log line. A
    // backslash is doubled, which keeps a typed "\n" distinct from a real line end. The bytes c2
    // 9b are the control character U+009B in UTF-8, while an ordinary letter such as "é" passes
    // unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"saved", "saved"},
        {"two\nlines", "two\\nlines"},
        {"a\r\n[studio] forged", "a\\r\\n[studio] forged"},
        {"tab\there", "tab\\there"},
        {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b", "c1 \\u009b"},
        {"back\\slash \\n", "back\\\\slash \\\\n"},
        {"é ok", "é ok"},
    };
    for (const auto& [message, written] : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(call("log_message", {{"message", message}}).text, "null");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[studio ui] " + written + "\n")
            << message;
    }
}

TEST_F(AppCommands, EveryToolIsReaped) {
    const std::string allowed = allowed_link_prefixes().front();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(call("open_link", {{"url", allowed}}).text, "null");
    // Twenty calls with two lines each: waits for the tools to write before looking for zombies.
    record(40);
    // No child of this process is left a zombie once the tools have ended.
    bool zombie = true;
    // A tool can have written its lines and ended without being reaped yet, so a zombie is
    // tolerated for about 2 seconds of repeated looks.
    for (int i = 0; i < 200 && zombie; ++i) {
        zombie = false;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            // Entries of /proc that are no process have no such file, and a process can end during
            // the walk; both are skipped.
            if (!std::getline(stat, line)) continue;
            // The name in parentheses may itself hold spaces or parentheses, so reading starts
            // behind the last one. In "42 (a b) Z 7", skipping two characters from there leaves "Z
            // 7", the state and the parent.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            int parent = 0;
            rest >> state >> parent;
            if (parent == getpid() && state == 'Z') zombie = true;
        }
        if (zombie) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(zombie);
}

}  // namespace
}  // namespace orvane_studio

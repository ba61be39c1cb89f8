/*
 * Holds the bodies of the application commands and the helpers they rest on. Each body reads its
 * arguments by key, does its work before returning, and answers with a value, null or an error
 * text. Opening a link and showing a folder both end in start_tool, after checks of their own.
 * Measuring and clearing the caches take their two folders from the same function, so they act on
 * the same places.
 */
#include "studio/src/main/commands/app_commands.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/library/code_points.h"
#include "studio/src/main/menu/system_language.h"
#include "studio/src/main/state/app_state.h"

// POSIX leaves this declaration to the program; start_tool passes it on so that the tool inherits
// the studio's environment.
extern char** environ;

namespace orvane_studio {
namespace {

namespace fs = std::filesystem;

// The page's text as one line of the log: line breaks, tabs and every other
// control character (C0, DEL and the C1 range) written as escapes, and the
// backslash doubled so that an escape in the text cannot pass for one.
std::string one_line(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // As a signed char, a byte from 0x80 up would be negative and pass the `c < 0x20` test
        // below, breaking UTF-8 text apart.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            line += "\\x";
            line += hex[c >> 4];
            line += hex[c & 15];
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            const auto code = static_cast<unsigned char>(text[++i]);
            line += "\\u00";
            line += hex[code >> 4];
            line += hex[code & 15];
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}

// Unicode's white space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::vector<std::string> split_prefixes(std::string_view list) {
    std::vector<std::string> prefixes;
    while (!list.empty()) {
        const auto end = list.find(' ');
        // Doubled or leading spaces give an empty piece, which is dropped: an empty prefix would
        // match every URL in is_allowed_link.
        if (end != 0) prefixes.emplace_back(list.substr(0, end));
        // This must come before remove_prefix, since npos + 1 wraps to 0 and the list would never
        // shrink.
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return prefixes;
}

void remove_all_quietly(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

std::pair<fs::path, fs::path> caches() {
    const fs::path base = folders::cache_dir().value_or(folders::user_temp_path()) / "Orvane";
    return {base / "GoogleFonts", base / "Thumbnails"};
}

std::uint64_t dir_size(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return 0;
    std::uint64_t total = 0;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        struct stat info {};
        // lstat describes a link itself, so a link to a folder is not S_ISDIR below and a link to
        // a parent cannot make the recursion endless.
        if (lstat(it->path().c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            total += dir_size(it->path());
        else
            total += static_cast<std::uint64_t>(info.st_size);
    }
    return total;
}

const std::vector<std::string>& allowed_link_prefixes() {
    // Split once, on the first call; the returned reference stays valid until the program's static
    // objects are destroyed.
    static const std::vector<std::string> prefixes = split_prefixes(ORVANE_STUDIO_LINK_PREFIXES);
    return prefixes;
}

bool is_allowed_link(std::string_view url, const std::vector<std::string>& prefixes) {
    bool allowed = false;
    for (const std::string& prefix : prefixes) allowed = allowed || url.starts_with(prefix);
    if (!allowed) return false;
    // The check goes by code points, not bytes, because white space such as U+00A0 or U+3000 takes
    // several bytes in UTF-8. An empty prefix list has already refused every URL above.
    for (const char32_t c : library::code_points(url))
        if (c == U'"' || is_white_space(c)) return false;
    return true;
}

std::optional<std::string> start_tool(const std::string& program, const std::string& argument) {
    // posix_spawnp takes an array of non-const char pointers, hence the copies. No shell is
    // involved, so the argument reaches the tool as one piece, whatever characters it holds.
    std::string name = program;
    std::string arg = argument;
    char* argv[] = {name.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value; errno is not the place to look.
    const int error = posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) return system_error_text(error);
    // An ended child stays a zombie until it is waited for. The thread is detached because
    // destroying a joinable one would terminate the program, and it copies `pid` because this
    // function returns first.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return std::nullopt;
}

void add_app_commands(CommandTable& table, std::shared_ptr<AppServices> services) {
    using T = ArgType;
    // The reference to `table` is used only while this function runs. The stored bodies outlive
    // it, so those that need `services` hold their own shared pointer.
    auto sync = [&table](std::string name, std::vector<ArgSpec> keys, Body body) {
        table.add({std::move(name), std::move(keys), Kind::sync, std::move(body)});
    };

    sync("cache_size", {}, [](const Args&, App&) {
        const auto [fonts, thumbnails] = caches();
        return Reply::value(dir_size(fonts) + dir_size(thumbnails));
    });
    sync("clear_cache", {}, [](const Args&, App&) {
        const auto [fonts, thumbnails] = caches();
        remove_all_quietly(fonts);
        remove_all_quietly(thumbnails);
        return Reply::null();
    });
    sync("set_daw_follow", {arg("on", T::boolean)}, [](const Args& args, App& app) {
        // Without a state or a remote there is nothing to set, and the call still answers null.
        // Relaxed order makes the flag itself atomic but orders no other data with it.
        if (app.state != nullptr && app.state->remote)
            app.state->remote->follow.store(args.boolean("on"), std::memory_order_relaxed);
        return Reply::null();
    });
    sync("set_language", {arg("lang", T::text)}, [services](const Args& args, App&) {
        // An empty function means there is no menu, which counts as success.
        if (!services->install_menu) return Reply::null();
        if (auto error = services->install_menu(args.text("lang"))) return Reply::error(*error);
        return Reply::null();
    });
    sync("system_language", {}, [](const Args&, App&) { return Reply::value(system_language()); });
    sync("open_link", {arg("url", T::text)}, [services](const Args& args, App&) {
        const std::string& url = args.text("url");
        if (!is_allowed_link(url, services->link_prefixes))
            return Reply::error(std::string(kNotOurPage));
        if (auto error = start_tool(services->open_tool, url)) return Reply::error(*error);
        return Reply::null();
    });
    sync("show_folder", {arg("path", T::text)}, [services](const Args& args, App&) {
        const fs::path path = args.text("path");
        if (auto error = nul_path_error(path)) return Reply::error(*error);
        std::error_code error;
        fs::create_directories(path, error);
        // The last `!error` keeps a failure of is_directory itself from being overwritten with
        // not_a_directory.
        if (!error && !fs::is_directory(path, error) && !error)
            error = std::make_error_code(std::errc::not_a_directory);
        if (error) return Reply::error(system_error_text(error));
        // An absolute path begins with a slash, so a folder named like `-x` cannot reach the tool
        // as an option.
        const fs::path absolute = fs::absolute(path, error);
        if (error) return Reply::error(system_error_text(error));
        if (auto failure = start_tool(services->open_tool, absolute.string()))
            return Reply::error(*failure);
        return Reply::null();
    });
    sync("log_message", {arg("message", T::text)}, [](const Args& args, App&) {
        // The closing newline is added after escaping, so one message gives exactly one line.
        const std::string line = "[studio ui] " + one_line(args.text("message")) + "\n";
        std::size_t written = 0;
        while (written < line.size()) {
            const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
            if (n < 0 && errno == EINTR) continue;
            // A failed write drops the rest of the message, and the command still answers null.
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        return Reply::null();
    });
}

}  // namespace orvane_studio

#include "studio/src/account/client.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/project/utf8_text.h"
#include "studio/src/account/sha256.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/remote/fd.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::account {
namespace {

constexpr std::size_t inline_body_limit = 32768;
constexpr std::size_t upload_batch = 25;

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // A dotted IPv4 address whose first part is 127.
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const int value = std::stoi(std::string(part));
        if (value > 255 || (parts == 0 && value != 127)) return false;
        ++parts;
        if (end == host.size()) break;
        start = end + 1;
    }
    return parts == 4;
}

// A request body kept in a private file for the length of one call.
class BodyFile {
public:
    explicit BodyFile(const std::string& text) {
        const folders::Folder folder = folders::user_temp_dir();
        if (!folder.ok()) return;
        std::string name = (folder.path / "orvane-request-XXXXXX.json").string();
        remote::Fd fd(mkostemps(name.data(), 5, O_CLOEXEC));
        if (!fd) return;
        path_ = name;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
        written_ = true;
    }
    ~BodyFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    bool ok() const { return written_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool written_ = false;
};

std::optional<std::string> run_curl(const std::optional<std::string>& config,
                                    const CallSetup& setup) {
    if (!config) return std::nullopt;
    auto run = run_tool(setup.curl, curl_arguments(), *config, setup.max_output);
    if (!run) return std::nullopt;
    return std::move(run->output);
}

// Room for the line break and status that follow a JSON call's body.
constexpr std::size_t status_room = 16;

// The output of one JSON call, at most `cap` bytes of body; none when the run
// failed, and `too_long` set when the body passed the cap.
std::optional<std::string> run_capped(const std::optional<std::string>& config,
                                      const CallSetup& setup, std::size_t cap, bool& too_long) {
    if (!config) return std::nullopt;
    const std::size_t max = std::min(cap, setup.max_output) + status_room;
    std::string output;
    const auto outcome = run_tool_streaming(
        setup.curl, curl_arguments(), *config,
        [&output, max](std::string_view piece) {
            if (piece.size() > max - output.size()) return false;
            output.append(piece);
            return true;
        },
        0);
    // The body is what comes before the last line break.
    const std::size_t body = output.rfind('\n');
    too_long =
        outcome.stopped || (body != std::string::npos && body > std::min(cap, setup.max_output));
    if (!outcome.run) return std::nullopt;
    return output;
}

// The partial download: created when the first byte comes, through no link,
// hashed as it is written, removed unless kept.
class DownloadFile {
public:
    explicit DownloadFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~DownloadFile() {
        if (!kept_ && fd_) ::unlink(path_.c_str());
    }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    bool write(std::string_view bytes, std::uint64_t limit) {
        if (bytes.size() > limit - size_) {
            too_long_ = true;
            return false;
        }
        if (!open()) return false;
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            digest_.update(bytes.substr(0, static_cast<std::size_t>(n)));
            size_ += static_cast<std::uint64_t>(n);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Opens the file (for an empty body, at the end).
    bool open() {
        if (fd_) return true;
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        fd_.reset(
            ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        return static_cast<bool>(fd_);
    }
    bool too_long() const { return too_long_; }
    std::uint64_t size() const { return size_; }
    std::string keep() {
        kept_ = true;
        return digest_.finish();
    }

private:
    std::filesystem::path path_;
    remote::Fd fd_;
    Sha256 digest_;
    std::uint64_t size_ = 0;
    bool too_long_ = false;
    bool kept_ = false;
};

}  // namespace

std::string api_base() {
    const char* value = std::getenv("ORVANE_API");
    if (value && orvane::isValidUtf8(value)) return value;
    return ORVANE_SERVICE_BASE;
}

std::optional<Endpoint> endpoint_for(const std::string& base) {
    if (base.rfind("https://", 0) == 0) return Endpoint{base, "=https"};
    if (base.rfind("http://", 0) != 0) return std::nullopt;
    const std::string_view rest = std::string_view(base).substr(7);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority;
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        host = authority.substr(0, colon);
    }
    if (!is_loopback_host(host)) return std::nullopt;
    return Endpoint{base, "=http"};
}

Keychain::Keychain(const CallSetup& setup) : store_(setup.secrets) {
    if (store_) return;
    system_ = system_secret_store();
    store_ = system_.get();
}

std::optional<std::string> token(const CallSetup& setup) {
    auto secret = Keychain(setup)->get();
    if (!secret || secret->empty()) return std::nullopt;
    return secret;
}

std::optional<Reply> request_within(const std::string& method, const std::string& path,
                                    const std::optional<nlohmann::json>& body,
                                    const std::optional<std::string>& bearer,
                                    std::uint32_t timeout_seconds, const CallSetup& setup,
                                    std::size_t answer_cap) {
    const auto endpoint = endpoint_for(api_base());
    if (!endpoint) return std::nullopt;
    std::optional<std::string> body_line;
    std::optional<BodyFile> file;
    if (body) {
        std::string text = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (text.size() <= inline_body_limit) {
            body_line = std::move(text);
        } else {
            file.emplace(text);
            if (!file->ok()) return std::nullopt;
            body_line = "@" + file->path();
        }
    }
    bool too_long = false;
    const auto output =
        run_capped(request_config(*endpoint, method, path, timeout_seconds, bearer, body_line),
                   setup, answer_cap, too_long);
    if (too_long) return Reply{answer_too_long, nullptr};
    if (!output) return std::nullopt;
    return parse_reply(*output);
}

std::string upload(const UploadItems& items, const std::function<void(std::size_t)>& progress,
                   const CallSetup& setup) {
    const auto bearer = token(setup);
    if (!bearer) return "signed_out";
    if (items.empty()) return {};
    const auto endpoint = endpoint_for(api_base());
    if (!endpoint) return "offline";
    for (std::size_t first = 0; first < items.size(); first += upload_batch) {
        const std::size_t count = std::min(upload_batch, items.size() - first);
        const UploadItems batch(items.begin() + static_cast<std::ptrdiff_t>(first),
                                items.begin() + static_cast<std::ptrdiff_t>(first + count));
        const auto output = run_curl(upload_config(*endpoint, *bearer, batch), setup);
        if (!output) return "offline";
        const auto lines = output_lines(*output);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            if (line == "200") {
                if (progress) progress(first + i);
                continue;
            }
            if (line.empty() || line == "000") return "offline";
            if (line == "401" || line == "403") return "forbidden";
            if (line == "413") return "quota";
            return "server";
        }
        if (lines.size() < count) return "offline";
    }
    return {};
}

Downloaded download(const std::string& path, const std::filesystem::path& file,
                    const CallSetup& setup) {
    const auto bearer = token(setup);
    if (!bearer) return {"signed_out"};
    const auto endpoint = endpoint_for(api_base());
    if (!endpoint) return {"offline"};
    const auto config = download_config(*endpoint, path, *bearer, setup.max_download);
    if (!config) return {"offline"};
    // The body comes on standard output, the status on standard error.
    DownloadFile out(file);
    const auto outcome = run_tool_streaming(
        setup.curl, curl_arguments(), *config,
        [&out, &setup](std::string_view piece) { return out.write(piece, setup.max_download); },
        status_room);
    // A run that never started leaves the file as it was.
    if (!outcome.run && !out.too_long()) return {"offline"};
    const std::string_view status =
        outcome.run ? text::trim_white_space(outcome.run->errors) : std::string_view();
    if (!out.too_long() && status == "200" && outcome.run->status == 0 && out.open()) {
        const std::uint64_t size = out.size();
        return {{}, out.keep(), size};
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    // curl refuses a body it announced above the limit with exit code 63.
    if (out.too_long() || outcome.run->status == 63) return {"server"};
    if (status.empty() || status == "000" || status == "200") return {"offline"};
    if (status == "401" || status == "403") return {"forbidden"};
    if (status == "404") return {"missing"};
    return {"server"};
}

}  // namespace orvane_studio::account

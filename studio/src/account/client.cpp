#include "studio/src/account/client.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "engine/project/utf8_text.h"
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
    return orvane::lossyUtf8(run->output);
}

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
                                    std::uint32_t timeout_seconds, const CallSetup& setup) {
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
    const auto output = run_curl(
        request_config(*endpoint, method, path, timeout_seconds, bearer, body_line), setup);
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

std::string download(const std::string& path, const std::filesystem::path& file,
                     const CallSetup& setup) {
    const auto bearer = token(setup);
    if (!bearer) return "signed_out";
    const auto endpoint = endpoint_for(api_base());
    if (!endpoint) return "offline";
    const auto output = run_curl(download_config(*endpoint, path, file.string(), *bearer), setup);
    if (!output) return "offline";
    const std::string_view status = text::trim_white_space(*output);
    if (status == "200") return {};
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (status.empty() || status == "000") return "offline";
    if (status == "401" || status == "403") return "forbidden";
    if (status == "404") return "missing";
    return "server";
}

}  // namespace orvane_studio::account

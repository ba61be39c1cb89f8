/*
 * Builds the font service's settings from the environment and runs one GET by writing a curl
 * configuration as text and handing it to the tool. Scheme, origin and loopback hosts are found by
 * plain text search, without a URL parser. Bases from the environment must pass allowed_base
 * before they replace a default. curl() takes only the tool path from the service; the address and
 * the one scheme it may use come from its caller.
 */
#include "studio/src/fonts/transfer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/project/utf8_text.h"
#include "studio/src/account/curl_config.h"
#include "studio/src/account/tool_run.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/fonts/cache.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::fonts {
namespace {

std::string base_setting(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    if (!value || !allowed_base(value)) return fallback;
    std::string base = value;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

FontService font_service() {
    FontService service;
    service.metadata_base = base_setting("ORVANE_FONTS_METADATA_URL", service.metadata_base);
    service.css_base = base_setting("ORVANE_FONTS_CSS_URL", service.css_base);
    service.cache = cache_dir();
    service.cache_in_temp = !folders::cache_dir();
    return service;
}

bool holds_control(std::string_view text) {
    // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 would be
    // negative and count as below 0x20.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

bool allowed_base(std::string_view base) {
    if (holds_control(base)) return false;
    if (base.starts_with("https://")) return base.size() > 8;
    if (!base.starts_with("http://")) return false;
    const std::string_view rest = base.substr(7);
    for (const std::string_view host : {"127.0.0.1", "[::1]", "localhost"}) {
        if (!rest.starts_with(host)) continue;
        const std::string_view after = rest.substr(host.size());
        // The host has to end where the match ends: "localhost:80" passes, while "localhostile"
        // leaves "ile" and is refused.
        if (after.empty() || after.front() == ':' || after.front() == '/') return true;
    }
    return false;
}

std::string scheme_of(std::string_view url) {
    const std::size_t end = url.find("://");
    return end == std::string_view::npos ? std::string() : std::string(url.substr(0, end));
}

std::string origin_of(std::string_view url) {
    const std::size_t start = url.find("://");
    if (start == std::string_view::npos) return {};
    return std::string(url.substr(0, url.find_first_of("/?#", start + 3)));
}

library::Result<std::string> curl(const FontService& service, std::string_view url,
                                  std::string_view scheme, const char* refused) {
    using R = library::Result<std::string>;
    const auto quoted_url = account::quoted(url);
    // The "=" tells curl to permit this protocol alone, instead of adding it to its default set.
    const auto quoted_proto = account::quoted("=" + std::string(scheme));
    if (!quoted_url || !quoted_proto)
        return R::failed("curl: the address holds a control character");
    // Errors go to standard output after whatever body came, so the one run
    // captures both; the message is the last thing written.
    const std::string config =
        "silent\nshow-error\nlocation\nfail\ncompressed\nmax-time = 90\n"
        "stderr = \"-\"\nproto = " +
        *quoted_proto + "\nproto-redir = " + *quoted_proto + "\nurl = " + *quoted_url + "\n";
    auto run = account::run_tool(service.tool, account::curl_arguments(), config);
    if (!run) {
        // access is called for the errno it leaves, such as ENOENT for a missing tool. If the tool
        // can be executed, the cause was another one and the general text follows.
        if (access(service.tool.c_str(), X_OK) != 0)
            return R::failed("curl: " + system_error_text(errno));
        return R::failed("curl: the transfer could not be run");
    }
    // curl's code for an answer of 400 or above (with "fail"): the service
    // is reachable, the file is not there for us.
    constexpr int http_error = 22;
    // Without a `refused` text an HTTP error goes on to the general message below.
    if (run->status == http_error && refused) return R::failed(refused);
    if (run->status != 0) {
        // curl's own message ("curl: (7) Failed to connect ...") comes after
        // whatever part of the body arrived; without one the body is not shown.
        const std::size_t at = run->output.rfind("curl: ");
        const std::string message =
            orvane::lossyUtf8(at == std::string::npos ? std::string_view()
                                                      : std::string_view(run->output).substr(at));
        return R::failed("cannot reach Google Fonts (" +
                         std::string(text::trim_white_space(message)) +
                         "): check the internet connection");
    }
    // The result is a member of `run`, which a plain return would copy; the move hands the body
    // over.
    return std::move(run->output);
}

}  // namespace orvane_studio::fonts

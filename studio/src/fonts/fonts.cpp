#include "studio/src/fonts/fonts.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>

#include "engine/project/utf8_text.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/fonts/cache.h"
#include "studio/src/fonts/names.h"
#include "studio/src/library/assets/project_folder.h"

namespace orvane_studio::fonts {
namespace {

using Families = std::vector<FontFamily>;

constexpr std::time_t kWeek = 604800;
constexpr std::size_t kSmallestFontFile = 1000;

std::optional<Families> read_cached(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return read_catalogue_json(text);
}

bool fresh(const std::filesystem::path& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return false;
    const std::time_t now = std::time(nullptr);
    return now >= info.st_mtim.tv_sec && now - info.st_mtim.tv_sec < kWeek;
}

bool anything_at(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The font file's address in a style sheet: after its first "url(" up to the
// next "url(" or its ")", without surrounding quotes; none without "url(".
std::optional<std::string> first_url(std::string_view sheet) {
    const std::size_t start = sheet.find("url(");
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view url = sheet.substr(start + 4);
    url = url.substr(0, url.find("url("));
    url = url.substr(0, url.find(')'));
    while (!url.empty() && (url.front() == '\'' || url.front() == '"')) url.remove_prefix(1);
    while (!url.empty() && (url.back() == '\'' || url.back() == '"')) url.remove_suffix(1);
    return std::string(url);
}

// Writes into the cache; a cache in the temporary folder is written only
// once that folder is a private one of this user.
library::Failure write_to_cache(const FontService& service, const std::filesystem::path& file,
                                std::string_view bytes) {
    if (service.cache_in_temp) {
        const folders::Folder temp = folders::user_temp_dir();
        if (!temp.ok()) return temp.error;
    }
    return write_atomic(file, bytes);
}

}  // namespace

library::Result<Families> catalogue(const FontService& service) {
    const std::filesystem::path file = service.cache / "catalogue.json";
    if (fresh(file))
        if (auto cached = read_cached(file)) return std::move(*cached);
    const auto fallback = [&](std::string error) -> library::Result<Families> {
        if (auto cached = read_cached(file)) return std::move(*cached);
        return library::Result<Families>::failed(std::move(error));
    };
    const auto body =
        curl(service, service.metadata_base + "/metadata/fonts", scheme_of(service.metadata_base));
    if (!body.ok()) return fallback(body.error());
    auto families = parse_metadata(body.value());
    if (!families.ok()) return fallback(families.error());
    // A cache that cannot be written only costs the next call a transfer.
    (void)write_to_cache(service, file, catalogue_json(families.value()));
    return families;
}

library::Result<std::filesystem::path> font_file(const FontService& service,
                                                 std::string_view family,
                                                 std::string_view variant) {
    using R = library::Result<std::filesystem::path>;
    const std::filesystem::path path = service.cache / font_file_name(family, variant);
    if (anything_at(path)) return path;
    const VariantKey key = variant_key(variant);
    const std::string scheme = scheme_of(service.css_base);
    const auto sheet =
        curl(service,
             service.css_base + "/css2?family=" + query_family(family) + ":ital,wght@" +
                 (key.italic ? "1" : "0") + "," + std::to_string(key.weight),
             scheme, kFontNotDownloaded);
    if (!sheet.ok()) return R::failed(sheet.error());
    const auto url = first_url(orvane::lossyUtf8(sheet.value()));
    // Only an address of the style sheet's own kind is fetched: a file: or
    // other address, or one that could add a line to curl's configuration,
    // names no font file of the service.
    if (!url || scheme.empty() || !url->starts_with(scheme + "://") || holds_control(*url))
        return R::failed("Google Fonts has no file for " + std::string(family) + " " +
                         std::string(variant));
    const auto body = curl(service, *url, scheme, kFontNotDownloaded);
    if (!body.ok()) return R::failed(body.error());
    if (body.value().size() < kSmallestFontFile)
        return R::failed("the download of " + std::string(family) + " failed");
    if (auto failed = write_to_cache(service, path, body.value())) return R::failed(*failed);
    return path;
}

library::Result<std::string> install(const FontService& service,
                                     const std::filesystem::path& project_dir,
                                     std::string_view family, std::string_view variant) {
    using R = library::Result<std::string>;
    if (auto bad = nul_path_error(project_dir)) return R::failed(*bad);
    const auto cached = font_file(service, family, variant);
    if (!cached.ok()) return R::failed(cached.error());
    const std::string relative = "assets/fonts/" + font_file_name(family, variant);
    const library::Result<std::filesystem::path> folder =
        library::project_folder(project_dir, {"assets", "fonts"});
    if (!folder.ok()) return R::failed(folder.error());
    const std::filesystem::path target = project_dir / relative;
    if (anything_at(target)) return relative;
    std::error_code error;
    // Copied beside the target first, so a failed copy leaves no part of a
    // file under the final name.
    const std::filesystem::path temporary = download_name(target);
    if (!std::filesystem::copy_file(cached.value(), temporary, error)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return R::failed(system_error_text(error));
    }
    const auto moved = move_unless_taken(temporary, target);
    if (!moved.ok()) return R::failed(moved.error());
    return relative;
}

}  // namespace orvane_studio::fonts

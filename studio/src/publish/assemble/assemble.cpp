#include "studio/src/publish/assemble/assemble.h"

#include <sodium.h>

#include <map>

#include "studio/src/engine/engine.h"
#include "studio/src/export/file_bytes.h"
#include "studio/src/export/windows/zip.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/publish/assemble/names.h"
#include "studio/src/publish/assemble/patch.h"
#include "studio/src/publish/assemble/read_me.h"
#include "studio/src/publish/assemble/staging.h"
#include "studio/src/publish/assemble/verifier.h"
#include "studio/src/publish/file_hash.h"

namespace orvane_studio::publish {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Bytes = library::Result<std::string>;
using Path = library::Result<fs::path>;

std::string text_at(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::uint64_t> count_at(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(found->get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::string> from_base64(const std::string& text) {
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

Failure io_failure(const std::error_code& error) { return system_error_text(error); }

// The bytes of a file on disk whose digest is `sha256`, hashed in pieces
// before it is read whole; none when it cannot be read or is other bytes.
std::optional<std::string> read_if_digest(const fs::path& file, const std::string& sha256) {
    const auto digest = sha256_file(file);
    if (!digest.ok() || digest.value() != sha256) return std::nullopt;
    export_::FileBytes bytes = export_::read_file_bytes(file);
    if (!bytes.ok() || sha256_of(bytes.bytes) != sha256) return std::nullopt;
    return std::move(bytes.bytes);
}

// A file fetched from the service to `target`: through "target.part", hashed
// as it is written and read only once its digest is `sha256`, then renamed
// into place.
Bytes fetch_checked(const std::string& api_path, const fs::path& target, const std::string& sha256,
                    const account::CallSetup& call) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return Bytes::failed(system_error_text(error));
    fs::path part = target;
    part.replace_extension("part");
    const account::Downloaded downloaded = account::download(api_path, part, call);
    if (!downloaded.error.empty()) return Bytes::failed(downloaded.error);
    if (downloaded.sha256 != sha256) {
        fs::remove(part, error);
        return Bytes::failed("damaged");
    }
    export_::FileBytes file = export_::read_file_bytes(part);
    if (!file.ok()) return Bytes::failed(file.error);
    fs::rename(part, target, error);
    if (error) return Bytes::failed(system_error_text(error));
    return std::move(file.bytes);
}

// Bytes left to spend.
struct Budget {
    std::uint64_t left;
    bool take(std::uint64_t bytes) {
        if (bytes > left) return false;
        left -= bytes;
        return true;
    }
};

class Assembly {
public:
    Assembly(const std::vector<LocalFile>& files, const ShellTable& shells, std::string abi,
             fs::path base_cache, const Setup& setup)
        : shells_(shells), abi_(std::move(abi)), base_cache_(std::move(base_cache)), setup_(setup) {
        for (const LocalFile& file : files) project_[file.path] = &file;
    }

    Failure write_package(const json& result, const fs::path& package) {
        const auto bundles = result.find("bundles");
        if (bundles == result.end() || !bundles->is_array()) return server();
        if (!within_budget(*bundles)) return server();
        std::vector<fs::path> written;
        for (const json& bundle : *bundles) {
            if (!bundle.is_object()) return server();
            const std::string dir = text_at(bundle, "dir");
            if (!is_plain_path(dir)) return server();
            const auto entries = bundle.find("files");
            if (entries == bundle.end() || !entries->is_array()) return server();
            const fs::path folder = package / dir;
            for (const json& file : *entries)
                if (Failure failure = write_file(file, folder)) return failure;
            written.push_back(folder);
        }
        const BundleVerifier& verify = setup_.verify ? setup_.verify : system_;
        for (const fs::path& folder : written)
            if (Failure failure = verify(folder)) return failure;
        return export_::write_file_bytes(package / "Read me.txt", read_me_, 0644);
    }

    void set_read_me(std::string text) { read_me_ = std::move(text); }

private:
    static Failure server() { return std::string("server"); }

    // Whether what the bundles declare fits the staging budget: the files
    // rebuilt from the answer as their "size" says (their bytes are checked
    // against it before they are written) within the budget, the project's
    // files, as large as they are on disk, once per format.
    bool within_budget(const json& bundles) const {
        std::uint64_t project = 0;
        for (const auto& [path, file] : project_) project += file->size;
        Budget rebuilt{setup_.staging_budget};
        Budget copied{project_copies * project};
        for (const json& bundle : bundles) {
            const auto entries = bundle.is_object() ? bundle.find("files") : bundle.end();
            if (!bundle.is_object() || entries == bundle.end() || !entries->is_array()) continue;
            for (const json& file : *entries) {
                if (!file.is_object()) continue;
                if (text_at(file, "from") != "project") {
                    if (!rebuilt.take(count_at(file, "size").value_or(0))) return false;
                    continue;
                }
                const auto found = project_.find(text_at(file, "file"));
                if (found != project_.end() && !copied.take(found->second->size)) return false;
            }
        }
        return true;
    }

    Failure write_file(const json& file, const fs::path& folder) {
        if (!file.is_object()) return server();
        const std::string path = text_at(file, "path");
        if (!is_plain_path(path)) return server();
        const fs::path target = folder / path;
        const auto mode_value = count_at(file, "mode");
        const unsigned mode = mode_value ? static_cast<unsigned>(*mode_value & 0755) : 0644;
        const std::string sha256 = text_at(file, "sha256");
        const auto size = count_at(file, "size");
        const std::string from = text_at(file, "from");

        Bytes bytes = std::string();
        const LocalFile* source = nullptr;
        if (from == "project") {
            const auto found = project_.find(text_at(file, "file"));
            if (found == project_.end()) return server();
            source = found->second;
        } else if (from == "patch") {
            Bytes base = base_bytes(text_at(file, "base"));
            if (!base.ok()) return base.error();
            const auto patch = from_base64(text_at(file, "data"));
            if (!patch) return server();
            if (!size) return std::string("damaged");
            bytes = apply_patch(base.value(), *patch, *size);
        } else if (from == "pack") {
            bytes = pack_bytes(text_at(file, "pack"), sha256);
        } else {
            const auto data = from_base64(text_at(file, "data"));
            if (!data) return server();
            bytes = std::move(*data);
        }
        if (!bytes.ok()) return bytes.error();

        std::error_code error;
        if (!source && (sha256_of(bytes.value()) != sha256 || size != bytes.value().size()))
            return std::string("damaged");
        fs::create_directories(target.parent_path(), error);
        if (error) return io_failure(error);
        if (source) {
            // Project files are copied while hashed, never held whole.
            auto copied = copy_hashing(source->full, target, mode);
            if (!copied.ok()) return copied.error();
            if (copied.value().sha256 != sha256 || size != copied.value().size)
                return std::string("damaged");
            return std::nullopt;
        }
        return export_::write_file_bytes(target, bytes.value(), mode);
    }

    Bytes base_bytes(const std::string& base) {
        if (!shells_.empty()) {
            const auto local = shells_.find(base);
            if (local != shells_.end()) {
                export_::FileBytes file = export_::read_file_bytes(local->second);
                if (!file.ok()) return Bytes::failed(file.error);
                return std::move(file.bytes);
            }
        }
        if (!is_sha256_text(base)) return Bytes::failed("server");
        const fs::path cached = base_cache_ / base;
        if (auto bytes = read_if_digest(cached, base)) return std::move(*bytes);
        return fetch_checked("/v1/mac/shells/" + base, cached, base, setup_.call);
    }

    Bytes pack_bytes(const std::string& name, const std::string& sha256) {
        const packs::Pack* pack = nullptr;
        for (const packs::Pack& known : setup_.pack_table)
            if (known.key == name) pack = &known;
        if (!pack) return Bytes::failed("server");
        const folders::Folder packs = setup_.packs_dir();
        if (!packs.ok()) return Bytes::failed(packs.error);
        const std::string file_name = std::string(pack->stem) + "-" + abi_ + ".dylib";
        for (const fs::path& candidate : {packs.path / file_name, packs.path / "mac" / file_name})
            if (auto bytes = read_if_digest(candidate, sha256)) return std::move(*bytes);
        return fetch_checked("/v1/packs/" + name + "?platform=mac&abi=" + abi_,
                             packs.path / "mac" / file_name, sha256, setup_.call);
    }

    std::map<std::string, const LocalFile*> project_;
    const ShellTable& shells_;
    std::string abi_;
    fs::path base_cache_;
    const Setup& setup_;
    BundleVerifier system_ = system_verifier();
    std::string read_me_;
};

}  // namespace

Path assemble(const std::string& stem, const std::vector<LocalFile>& files,
              const ShellTable& shells, const json& result, const fs::path& dest,
              const Setup& setup) {
    if (!result.is_object()) return Path::failed("server");
    const auto abi = result.find("abi");
    // The tag becomes part of a file name and of a request address.
    if (abi == result.end() || !abi->is_string() || !is_abi_tag(abi->get<std::string>()))
        return Path::failed("server");
    auto staging = Staging::make();
    if (!staging.ok()) return Path::failed(staging.error());
    const fs::path package = staging.value().path() / (stem + " (Mac)");
    const std::optional<fs::path> cache = setup.cache_dir();
    const fs::path base_cache =
        cache ? *cache / "Orvane" / "MacShells" : staging.value().path() / "shells";
    Assembly assembly(files, shells, abi->get<std::string>(), base_cache, setup);
    assembly.set_read_me(read_me_text(stem));
    if (Failure failure = assembly.write_package(result, package)) return Path::failed(*failure);
    if (Failure failure = export_::zip_dir(package, dest)) return Path::failed(*failure);
    return dest;
}

}  // namespace orvane_studio::publish

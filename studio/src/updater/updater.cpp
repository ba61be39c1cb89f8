/*
 * Turns settings into an Updater and takes an update from the offer to the installed program.
 * UpdaterBuilder::build refuses unusable settings, so an Updater holds a parsed version and a
 * parsed key. check asks the endpoints in turn and returns an Update, which the caller passes to
 * download_and_install; that fetches the package into a PackageFile, verifies it and only then
 * hands it to the installer. restart is a separate call, to be made after a successful install.
 */
#include "studio/src/updater/updater.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/remote/fd.h"
#include "studio/src/updater/error.h"
#include "studio/src/updater/linux_installer.h"
#include "studio/src/updater/manifest.h"

namespace orvane_studio::updater {
namespace {

// The search goes on behind the inserted text, so a value that itself contains the placeholder is
// not expanded again and the loop ends.
void replace_all(std::string& text, std::string_view from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A file made by mkstemp (mode 0600) in the user's private temporary
// folder, removed when the object goes.
class PackageFile {
public:
    PackageFile() {
        const folders::Folder folder = folders::user_temp_dir();
        if (!folder.ok()) throw Error("update download: " + folder.error);
        std::string name = (folder.path / "update-XXXXXX").string();
        // mkstemp writes the chosen name over the X's, so it needs a writable buffer, and path_ is
        // taken from it afterwards. If this fails the constructor throws, the destructor does not
        // run and there is nothing to remove.
        fd_.reset(mkstemp(name.data()));
        if (!fd_)
            throw Error("update download: cannot make a temporary file: " +
                        system_error_text(errno));
        path_ = name;
    }
    ~PackageFile() { unlink(path_.c_str()); }
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }

private:
    remote::Fd fd_;
    std::filesystem::path path_;
};

}  // namespace

UpdaterBuilder::UpdaterBuilder(Settings settings) : settings_(std::move(settings)) {}

UpdaterBuilder& UpdaterBuilder::endpoints(std::vector<std::string> urls) {
    // Every address is checked before the first is stored, so a throw leaves the earlier endpoints
    // in place.
    for (const std::string& url : urls) check_address(url, "update endpoint");
    settings_.endpoints = std::move(urls);
    return *this;
}

Updater UpdaterBuilder::build() const {
    // Endpoints that came in with the Settings have not passed through endpoints(), so they are
    // checked here.
    for (const std::string& url : settings_.endpoints) check_address(url, "update endpoint");
    const auto current = Version::parse(settings_.version);
    if (!current)
        throw Error("update check: the running version \"" + settings_.version +
                    "\" is not a semantic version");
    if (settings_.public_key.empty()) throw Error("update signature: no update key is configured");
    return Updater(settings_, *current, minisign::parse_public_key(settings_.public_key));
}

Updater::Updater(Settings settings, Version current, minisign::PublicKey key)
    : settings_(std::move(settings)), current_(std::move(current)), key_(key) {
    // Tests the member, since the parameter `settings` has been moved from.
    if (!settings_.installer)
        settings_.installer = std::make_shared<LinuxInstaller>(settings_.executable);
    if (!settings_.restarter) settings_.restarter = std::make_shared<ExecRestarter>();
}

std::string Updater::filled(std::string endpoint) const {
    replace_all(endpoint, "{{current_version}}", settings_.version);
    replace_all(endpoint, "{{target}}", settings_.target);
    replace_all(endpoint, "{{arch}}", settings_.arch);
    replace_all(endpoint, "{{bundle_type}}", settings_.bundle_type);
    return endpoint;
}

// The first endpoint that gives a usable answer decides: a 204 or a version that is not newer
// returns none without asking the next one. An updater::Error moves on to the next endpoint.
std::optional<Update> Updater::check() const {
    if (settings_.endpoints.empty()) throw Error("update check: no update address is configured");
    const std::string platform = settings_.target + "-" + settings_.arch;
    std::optional<Error> last;
    for (const std::string& endpoint : settings_.endpoints) {
        try {
            const TextAnswer answer = get_text(filled(endpoint), {"Accept: application/json"},
                                               kManifestCap, settings_.limits, "update check");
            if (answer.status == 204) return std::nullopt;
            if (answer.status < 200 || answer.status > 299)
                throw Error("update check: the server answered status " +
                            std::to_string(answer.status));
            Release release = parse_manifest(answer.body, platform);
            if (!(release.parsed > current_)) return std::nullopt;
            return Update{std::move(release.version), settings_.version,
                          std::move(release.notes),   std::move(release.pub_date),
                          std::move(release.url),     std::move(release.signature)};
        } catch (const Error& error) {
            last = error;
        }
    }
    // Reached only when every endpoint threw, and the list is not empty, so `last` is set.
    throw *last;
}

void Updater::download_and_install(const Update& update, const OnPiece& on_piece,
                                   const std::function<void()>& on_finished) const {
    // Parsed first, so a malformed signature fails before anything is downloaded.
    const minisign::Signature signature = minisign::parse_signature(update.signature);
    const PackageFile package;
    get_file(update.url, {"Accept: application/octet-stream"}, package.fd(), kPackageCap,
             settings_.limits, "update download", on_piece);
    // Runs when the bytes have arrived but are not yet verified, so it must not be taken for a
    // sign that the package is good.
    if (on_finished) on_finished();
    // Throws on a mismatch, which keeps install from being reached; `package` then removes the
    // file on the way out.
    minisign::verify_file(package.path(), signature, key_);
    settings_.installer->install(package.path(), update);
}

void Updater::restart() const {
    settings_.restarter->restart(settings_.executable, settings_.arguments);
}

}  // namespace orvane_studio::updater

#include "studio/src/publish/assemble/staging.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "studio/src/account/sha256.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/folders/user_folders.h"
#include "studio/src/publish/file_hash.h"
#include "studio/src/remote/fd.h"

namespace orvane_studio::publish {

namespace fs = std::filesystem;

library::Result<Staging> Staging::make() {
    const folders::Folder temp = folders::user_temp_dir();
    if (!temp.ok()) return library::Result<Staging>::failed(temp.error);
    std::string name = (temp.path / "orvane-mac-XXXXXX").string();
    if (!::mkdtemp(name.data())) return library::Result<Staging>::failed(system_error_text(errno));
    return Staging(fs::path(name));
}

Staging::~Staging() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

library::Result<Copied> copy_hashing(const fs::path& source, const fs::path& target,
                                     unsigned mode) {
    using Out = library::Result<Copied>;
    if (auto error = nul_path_error(source)) return Out::failed(*error);
    remote::Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return Out::failed(display_path(source) + ": " + system_error_text(errno));
    remote::Fd out(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out) return Out::failed(system_error_text(errno));
    account::Sha256 digest;
    Copied copied;
    const int failure = read_chunks(in.get(), [&](std::string_view bytes) -> int {
        if (!digest.update(bytes)) return EIO;
        copied.size += bytes.size();
        while (!bytes.empty()) {
            const ssize_t n = ::write(out.get(), bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return 0;
    });
    if (failure) return Out::failed(system_error_text(failure));
    if (::fchmod(out.get(), static_cast<mode_t>(mode)) != 0)
        return Out::failed(system_error_text(errno));
    if (::close(out.release()) != 0) return Out::failed(system_error_text(errno));
    copied.sha256 = digest.finish();
    return copied;
}

}  // namespace orvane_studio::publish

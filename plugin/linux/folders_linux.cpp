// Linux folders of the shell: the library file found through the dynamic
// loader, the project in its bundle (X.clap/Contents/<platform>/X.so) or
// appended to it, and the user folders of the Linux folder map.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "plugin/linux/user_folders.h"
#include "plugin/product/folders.h"
#include "plugin/product/payload.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

// A folder of this process's own in the temporary folder, made private (0700)
// by mkdtemp at first use and removed when the library unloads: where the
// payload goes when the user has no cache folder.
class PrivateTempFolder {
public:
    const std::string& path() {
        if (!made_) {
            made_ = true;
            const std::string base = userFolder(UserFolder::Temp);
            std::string pattern = (base.empty() ? std::string("/tmp") : base) + "/orvane-XXXXXX";
            if (::mkdtemp(pattern.data())) path_ = pattern;
        }
        return path_;
    }
    ~PrivateTempFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

private:
    bool made_ = false;
    std::string path_;
};

// Made at the first load without a cache folder; removed with the library.
PrivateTempFolder& payloadTemp() {
    static PrivateTempFolder folder;
    return folder;
}

// X.clap/Contents/<platform>/X.so: the library of a bundle.
bool inBundle(const std::string& module) {
    return fs::path(module).parent_path().parent_path().filename() == "Contents";
}

}  // namespace

std::string modulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

std::string userDataDir() {
    const std::string data = userFolder(UserFolder::Data);
    return data.empty() ? std::string() : data + "/Orvane";
}

std::string bundledProjectDir() {
    const std::string cache = userFolder(UserFolder::Cache);
    const std::string module = modulePath();
    // Without a home or cache folder the payload still unpacks, privately.
    const std::string bundles = cache.empty() ? payloadTemp().path() : cache + "/Orvane/Bundles";
    return projectDirFor(module, bundles, inBundle(module));
}

}  // namespace orvane::plugin

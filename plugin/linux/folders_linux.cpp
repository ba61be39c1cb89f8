// Linux folders of the shell: the library file found through the dynamic
// loader, the project beside it (bundle layout) or appended to it, and the
// user folders of the Linux folder map.
#include <dlfcn.h>

#include "plugin/folders.h"
#include "plugin/linux/user_folders.h"
#include "plugin/payload.h"

namespace orvane::plugin {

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
    return projectDirFor(modulePath(), cache.empty() ? std::string() : cache + "/Orvane/Bundles");
}

}  // namespace orvane::plugin

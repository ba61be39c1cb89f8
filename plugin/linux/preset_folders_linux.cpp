// Linux user preset folder: "Presets" in the product's folder of the user's
// data folder (the Linux folder map's place for Application Support).
#include "plugin/linux/user_folders.h"
#include "plugin/presets/preset_store.h"

namespace orvane::plugin {

void PresetStore::setUserDir(const std::string& vendor, const std::string& product) {
    const std::string data = userFolder(UserFolder::Data);
    std::vector<std::string> folders;
    // Without a home folder there is no place of the user's own for presets.
    if (!data.empty())
        folders.push_back(data + "/" + fileSafe(vendor) + "/" + fileSafe(product) + "/Presets");
    setUserDirs(std::move(folders));
}

}  // namespace orvane::plugin

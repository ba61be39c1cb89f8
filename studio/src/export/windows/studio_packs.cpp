// The studio's module packs as the Windows export sees them. Until the online
// services provide the list and the download, the list is empty and the
// download answers as a studio without network.
#include "studio/src/export/windows/stage_packs.h"

namespace orvane_studio::export_ {

PackSource studio_packs() {
    PackSource source;
    source.dir = [] {
        if (auto data = folders::data_dir()) return folders::Folder{*data / "Orvane" / "Packs", {}};
        return folders::Folder{{},
                               "the folder for module packs cannot be found: the home folder is "
                               "unknown"};
    };
    source.fetch = [](const std::string&, const std::string&, const std::string&,
                      const std::filesystem::path&) -> library::Failure { return "offline"; };
    return source;
}

}  // namespace orvane_studio::export_

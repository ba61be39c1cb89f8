// The studio's module packs as the Windows export takes them: the list, the
// packs folder and the download of the online services.
#include "studio/src/export/windows/stage_packs.h"
#include "studio/src/packs/packs.h"

namespace orvane_studio::export_ {

PackSource studio_packs() {
    PackSource source;
    for (const packs::Pack& pack : packs::KNOWN)
        source.packs.push_back({std::string(pack.key), std::string(pack.stem)});
    source.dir = [] { return packs::dir(); };
    source.fetch = [](const std::string& key, const std::string& platform, const std::string& abi,
                      const std::filesystem::path& dest) {
        return packs::fetch(key, platform, abi, dest);
    };
    return source;
}

}  // namespace orvane_studio::export_

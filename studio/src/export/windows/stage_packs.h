// The module packs of a Windows export: every pack of the studio's list as a
// Windows library in the staging folder's "packs", taken from the packs
// folder and downloaded there first when missing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "studio/src/export/windows/windows_export.h"
#include "studio/src/folders/user_folders.h"

namespace orvane_studio::export_ {

// Where packs come from: the studio's list, its packs folder and the download
// of one pack (its service name, the platform, the ABI tag and the file to
// create; none or the error text).
struct PackSource {
    struct Pack {
        std::string key;   // the pack's name at the service
        std::string stem;  // the first part of its library names
    };
    using Fetch =
        std::function<library::Failure(const std::string& key, const std::string& platform,
                                       const std::string& abi, const std::filesystem::path& dest)>;
    std::vector<Pack> packs;
    std::function<folders::Folder()> dir;
    Fetch fetch;
};

// The studio's own: its list, its packs folder and its download (in the
// command library, beside the online services).
PackSource studio_packs();

// The ABI tag in "abi.txt" of the Windows shells folder, trimmed of white
// space; empty when the file cannot be read.
std::string windows_abi_tag(const std::filesystem::path& shells);

// The staging step that puts "<stem>-<abi>.dll" of every pack, in list
// order, into "packs". Errors: "the Windows plugin shell is too old: update
// Orvane Studio" for an empty tag; the packs folder's error; the download's
// text unchanged; the system's text when "packs" cannot be made or a pack
// cannot be copied. A pack already in the packs folder is used as it is.
StagingStep stage_windows_packs(std::string abi, PackSource source);

}  // namespace orvane_studio::export_

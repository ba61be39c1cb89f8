// Where plug-ins are installed on macOS: the plug-in folders of the user's
// Library, "Components", "VST3" and "CLAP".
#include "studio/src/export/format.h"
#include "studio/src/folders/user_folders.h"

namespace orvane_studio::export_ {

std::filesystem::path Format::install_dir() const {
    const std::filesystem::path home = folders::home_dir().value_or(std::filesystem::path());
    return home / "Library/Audio/Plug-Ins" / install_folder();
}

}  // namespace orvane_studio::export_

// Where plug-ins are installed on Linux: CLAP in ~/.clap and VST3 in ~/.vst3,
// the folders Linux hosts scan; AU has no Linux host and keeps the macOS
// layout under the home folder (only fixture shells reach it).
#include "studio/src/export/format.h"
#include "studio/src/folders/user_folders.h"

namespace orvane_studio::export_ {

std::filesystem::path Format::install_dir() const {
    const std::filesystem::path home = folders::home_dir().value_or(std::filesystem::path());
    switch (value_) {
        case clap:
            return home / ".clap";
        case vst3:
            return home / ".vst3";
        case au:
            break;
    }
    return home / "Library/Audio/Plug-Ins" / install_folder();
}

}  // namespace orvane_studio::export_

/*
 * Joins the projects folder's fixed tail to the first base folder that is known.
 */
#include "studio/src/library/projects/projects_dir.h"

#include "studio/src/folders/user_folders.h"

namespace orvane_studio::library {

std::filesystem::path projects_dir() {
    std::filesystem::path base = folders::music_dir().value_or(folders::home_dir().value_or("."));
    return base / "Orvane" / "Projects";
}

}  // namespace orvane_studio::library

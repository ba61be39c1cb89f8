/*
 * Sets up a project for a test by writing the text to project.json, making missing parent folders
 * first and replacing an earlier file. The unnamed stream closes within its statement, so the text
 * is written before the folder is returned.
 */
#include "studio/src/library/testing/projects_home.h"

#include <fstream>

namespace orvane_studio::library::testing {

std::filesystem::path ProjectsHome::project(const std::string& name,
                                            const std::string& json) const {
    const std::filesystem::path dir = projects() / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "project.json", std::ios::binary) << json;
    return dir;
}

}  // namespace orvane_studio::library::testing

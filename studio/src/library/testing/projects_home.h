// A temporary HOME for one test: the user folders point into a fresh folder,
// so the projects folder is <home>/Music/Orvane/Projects.
#pragma once

#include <filesystem>
#include <string>

#include "engine/testing/temp_folder.h"
#include "studio/src/folders/testing/folder_env.h"

namespace orvane_studio::library::testing {

class ProjectsHome {
public:
    ProjectsHome() : env_({{"HOME", home_.path()}}) {}

    std::filesystem::path home() const { return home_.path(); }
    std::filesystem::path projects() const { return home() / "Music" / "Orvane" / "Projects"; }

    // Makes <projects>/<name>/project.json with that text; answers the folder.
    std::filesystem::path project(const std::string& name, const std::string& json) const;

private:
    orvane::testing::TempFolder home_;
    orvane_studio::testing::FolderEnv env_;
};

}  // namespace orvane_studio::library::testing

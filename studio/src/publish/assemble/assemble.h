// Rebuilding the finished package from a done job's result: every file from
// the project, a patch against a shell, a module pack or inline bytes,
// checked by hash and size, each bundle verified, a "Read me.txt", zipped.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "studio/src/publish/types.h"

namespace orvane_studio::publish {

// Writes "<stem> (Mac)" into a staging folder of its own and zips it to
// `dest`; the staging folder is gone afterwards in every case. Answers `dest`
// or an error: "server" for a result that names anything outside the package
// or that the studio does not know, "damaged" for bytes that do not check or
// a bundle that does not verify, a download's code, a system or decoder text,
// or the zip's text.
library::Result<std::filesystem::path> assemble(
    const std::string& stem, const std::vector<LocalFile>& files, const ShellTable& shells,
    const nlohmann::json& result, const std::filesystem::path& dest, const Setup& setup);

}  // namespace orvane_studio::publish

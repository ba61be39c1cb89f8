// Sending the blobs the build service lacks, and the error code of a refused
// request.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "studio/src/publish/types.h"

namespace orvane_studio::publish {

// Uploads the first file of `files` (sorted by path) for each hash in
// `missing`, reporting "uploading" {done, total bytes} before and after each
// accepted file (the first report even when nothing is sent). Each selected
// file is opened first: one that went away gives its path and the system's
// text, and nothing is sent. Else the upload's code, or none.
Failure upload_missing(const std::vector<LocalFile>& files, const std::vector<std::string>& missing,
                       const ProgressCallback& progress, const account::CallSetup& call = {});

// The code of a refused answer: its "error" text ("server" when there is
// none), for "files" the service's "message" when there is one.
std::string error_of(const nlohmann::json& answer);

}  // namespace orvane_studio::publish

/*
 * Sends the project files whose digests the service asked for, and turns a refused answer into one
 * error text. upload_missing picks the files, checks that each opens, and only then hands the
 * whole list to account::upload, whose callback moves the byte count forward.
 */
#include "studio/src/publish/upload.h"

#include <fcntl.h>

#include <cerrno>
#include <set>

#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/remote/fd.h"

namespace orvane_studio::publish {

Failure upload_missing(const std::vector<LocalFile>& files, const std::vector<std::string>& missing,
                       const ProgressCallback& progress, const account::CallSetup& call) {
    std::set<std::string> wanted(missing.begin(), missing.end());
    std::vector<const LocalFile*> selected;
    std::uint64_t total = 0;
    for (const LocalFile& file : files) {
        // Erasing the hash on its first match means files with equal contents are sent and counted
        // once; a hash that no file has is ignored.
        if (wanted.erase(file.sha256) == 0) continue;
        selected.push_back(&file);
        total += file.size;
    }
    ExportProgress report{"uploading", 0, total, 0};
    if (progress) progress(report);
    if (selected.empty()) return std::nullopt;
    account::UploadItems items;
    for (const LocalFile* file : selected) {
        // curl reports a file it cannot open as a transfer that got no
        // answer; the user is better told which file went away.
        const remote::Fd fd(::open(file->full.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) return display_path(file->full) + ": " + system_error_text(errno);
        items.emplace_back("/v1/mac/blobs/" + file->sha256, file->full.string());
    }
    std::string code = account::upload(
        items,
        [&](std::size_t index) {
            // items[i] was built from selected[i], so the index serves both. Files of 10 and 30
            // bytes, accepted in turn, report 0, 10 and 40 of 40.
            report.done += selected[index]->size;
            if (progress) progress(report);
        },
        call);
    if (code.empty()) return std::nullopt;
    return code;
}

std::string error_of(const nlohmann::json& answer) {
    if (!answer.is_object()) return "server";
    const auto error = answer.find("error");
    if (error == answer.end() || !error->is_string()) return "server";
    const std::string code = error->get<std::string>();
    // Without a text "message", the code "files" itself is returned.
    if (code == "files") {
        const auto message = answer.find("message");
        if (message != answer.end() && message->is_string()) return message->get<std::string>();
    }
    return code;
}

}  // namespace orvane_studio::publish

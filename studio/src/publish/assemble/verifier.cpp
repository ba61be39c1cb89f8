#include "studio/src/publish/assemble/verifier.h"

#include "studio/src/account/tool_run.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::publish {

namespace fs = std::filesystem;

BundleVerifier codesign_verifier(fs::path tool) {
    return [tool = std::move(tool)](const fs::path& bundle) -> Failure {
        const auto outcome = account::run_tool_collecting_errors(
            tool, {"--verify", "--deep", "--strict", bundle.string()}, 1 << 20);
        if (!outcome.run) return system_error_text(outcome.start_error ? outcome.start_error : EIO);
        if (outcome.run->status != 0) return std::string("damaged");
        return std::nullopt;
    };
}

BundleVerifier folder_verifier() {
    return [](const fs::path& bundle) -> Failure {
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(bundle, error))) return std::nullopt;
        return std::string("damaged");
    };
}

BundleVerifier system_verifier() {
#if defined(__APPLE__)
    return codesign_verifier("/usr/bin/codesign");
#else
    return folder_verifier();
#endif
}

}  // namespace orvane_studio::publish

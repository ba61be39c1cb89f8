/*
 * Supplies what an install needs from the machine: the remembered engine builds of the shells, one
 * lock per product, and the signing and registry tools. The tools are optional paths, and where
 * one is unset its step does nothing and counts as done. Both the memo and the lock table guard
 * their map with a short lock of their own, never held during slow work.
 */
#include "studio/src/export/install/install_target.h"

#include "engine/project/utf8_text.h"
#include "studio/src/account/tool_run.h"
#include "studio/src/export/shells.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::export_ {

namespace fs = std::filesystem;

std::optional<std::string> ShellBuilds::build(const fs::path& shells, Format format) {
    const ShellPath exe = shell_exe(shells, format);
    if (!exe.ok()) return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(exe.path, error);
    // Without a size and time there is nothing to compare later, so the build is read afresh and
    // not remembered.
    if (error) return engine_build(shells, format);
    const fs::file_time_type time = fs::last_write_time(exe.path, error);
    if (error) return engine_build(shells, format);
    {
        const std::lock_guard<std::mutex> guard(lock_);
        const auto it = seen_.find(exe.path);
        if (it != seen_.end() && it->second.size == size && it->second.time == time)
            return it->second.build;
    }
    // Read outside the lock, so two threads may both do the work and store their result. The size
    // and time were taken before the read: if the shell is replaced meanwhile, the stored pair no
    // longer fits and the next call reads again. A missing build is remembered too.
    std::optional<std::string> build = engine_build(shells, format);
    const std::lock_guard<std::mutex> guard(lock_);
    seen_[exe.path] = {size, time, build};
    return build;
}

std::unique_lock<std::mutex> ProductLocks::hold(const std::string& id) {
    std::mutex* product = nullptr;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        auto& slot = locks_[id];
        if (!slot) slot = std::make_unique<std::mutex>();
        product = slot.get();
    }
    // Waits with lock_ already released, so a long install of one product does not hold up
    // another. The mutex stays at its address as the map grows. A thread must not ask again for an
    // id it still holds.
    return std::unique_lock<std::mutex>(*product);
}

InstallTarget this_machine() {
    InstallTarget target;
#ifdef __APPLE__
    target.codesign = "/usr/bin/codesign";
    target.killall = "/usr/bin/killall";
#endif
    return target;
}

std::function<fs::path(Format)> mac_install_dirs(const fs::path& home) {
    return [home](Format format) {
        return home / "Library/Audio/Plug-Ins" / std::string(format.install_folder());
    };
}

std::optional<std::string> sign_bundle(const std::optional<fs::path>& codesign,
                                       const fs::path& bundle) {
    if (!codesign) return std::nullopt;
    const account::ToolOutcome outcome = account::run_tool_collecting_errors(
        *codesign, {"--force", "--sign", "-", "--timestamp=none", bundle.string()});
    // No run means the tool gave no exit status; EIO stands in when no start error is known.
    if (!outcome.run)
        return "codesign: " + system_error_text(outcome.start_error ? outcome.start_error : EIO);
    if (outcome.run->status != 0)
        return "codesign failed: " +
               std::string(text::trim_white_space(orvane::lossyUtf8(outcome.run->errors)));
    return std::nullopt;
}

void refresh_au_registry(const std::optional<fs::path>& killall) {
    // The outcome is ignored, as killall also fails when no such process is running.
    if (killall) account::run_tool_collecting_errors(*killall, {"-9", "AudioComponentRegistrar"});
}

}  // namespace orvane_studio::export_

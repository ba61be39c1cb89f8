// The plug-in's 30 ms main-thread tick and the live link it drives: the link
// file checked about once a second, the linked folder watched every 300 ms and
// reloaded on change, and the studio's parameter moves turned into host
// gestures that end 300 ms after their last move. Main thread only.
#include <algorithm>
#include <cmath>

#include "plugin/folders.h"
#include "plugin/log.h"
#include "plugin/param_ids.h"
#include "plugin/plugin.h"

namespace orvane::plugin {
namespace {

constexpr std::uint32_t kLinkCheckTicks = 33;  // about once a second
constexpr std::uint32_t kWatchTicks = 10;      // every 300 ms
constexpr auto kGestureIdle = std::chrono::milliseconds(300);
const char* const kBadge = "LIVE LINK";

}  // namespace

void Plugin::startLiveLink() {
    const std::string folder = LiveLink::linkedProject(product_.id);
    if (folder.empty()) return;
    liveLink_.watch(folder);
    logLine("Live Link active: " + folder);
    try {
        const Project project = Project::load(folder);
        engine_.load(project);
        liveLink_.watchFirst(LiveLink::layoutFiles(project.gui));
    } catch (const std::exception& e) {
        linkMessage_ = std::string("Live Link — ") + e.what();
        logLine(linkMessage_);
    }
}

void Plugin::onTimer() {
    engine_.collectGarbage();
    if (editQueue_.waiting()) {
        editQueue_.retry();
        requestFlush();
    }
    ++ticks_;
    if (ticks_ % kLinkCheckTicks == 0) checkLink();
    if (ticks_ % kWatchTicks == 0 && liveLink_.poll()) reloadFrom(liveLink_.folder());
    if (!liveLink_.folder().empty()) {
        remoteLines_.clear();
        remote_.poll(product_.id, remoteLines_);
        const auto now = std::chrono::steady_clock::now();
        applyRemoteMoves(remoteLines_, now);
        endRemoteGestures(false, now);
    } else {
        remote_.close();
        endRemoteGestures(true);
    }
    showWaitingEditorChanges();
    if (view_) view_->onHostTimer();
}

const char* Plugin::linkBadge() const { return liveLink_.folder().empty() ? "" : kBadge; }

void Plugin::checkLink() {
    const std::string current = LiveLink::linkedProject(product_.id);
    if (current == liveLink_.folder()) return;
    if (!current.empty()) {
        liveLink_.watch(current);
        logLine("Live Link active: " + current);
        reloadFrom(current);
    } else {
        liveLink_.clear();
        logLine("Live Link off: using the bundled project");
        reloadFrom(bundledProjectDir());
    }
    if (linkDisplay_) linkDisplay_->setBadge(linkBadge());
}

void Plugin::applyRemoteMoves(const std::vector<RemoteMove>& moves,
                              std::chrono::steady_clock::time_point now) {
    // One move per parameter, its last: a studio that sends faster than the
    // tick runs costs the host one value per parameter and tick.
    remoteMerged_.clear();
    for (const RemoteMove& move : moves) {
        const int index = engine_.parameterIndex(move.id);
        // Not a number has no place in the range: such a move is ignored.
        if (!params_.admit(index, move.value)) continue;
        auto same = std::find_if(remoteMerged_.begin(), remoteMerged_.end(),
                                 [index](const auto& m) { return m.first == index; });
        if (same != remoteMerged_.end())
            same->second = move.value;
        else
            remoteMerged_.emplace_back(index, move.value);
    }
    for (const auto& [index, value] : remoteMerged_) {
        if (!remoteGestures_.count(index)) pushEdit({ParamEdit::GestureBegin, index, 0.0});
        remoteGestures_[index] = now;
        if (const auto stored = params_.set(index, value))
            pushEdit({ParamEdit::Value, index, *stored});
    }
}

void Plugin::endRemoteGestures(bool force) {
    endRemoteGestures(force, std::chrono::steady_clock::now());
}

void Plugin::endRemoteGestures(bool force, std::chrono::steady_clock::time_point now) {
    for (auto it = remoteGestures_.begin(); it != remoteGestures_.end();) {
        if (force || now - it->second > kGestureIdle) {
            pushEdit({ParamEdit::GestureEnd, it->first, 0.0});
            it = remoteGestures_.erase(it);
        } else {
            ++it;
        }
    }
}

void Plugin::reloadFrom(const std::string& folder) {
    endRemoteGestures(true);
    try {
        Project project = Project::load(folder);
        if (active_ && paramSignature(project.parameters) != params_.signature()) {
            // The audio thread reads the parameter ids while active: a new
            // parameter list goes in at deactivation, which the host is asked
            // for now. Until then the current project keeps playing.
            const bool waiting = pendingReload_.has_value();
            pendingReload_ = PendingReload{std::move(project), folder};
            if (!waiting)
                logLine(
                    "Live Link: the parameter list changed; reloading when the host "
                    "restarts the plug-in");
            if (host_ && host_->requestRestart) host_->requestRestart(host_);
            return;
        }
        pendingReload_.reset();
        applyReload(project, folder);
    } catch (const std::exception& e) {
        reloadFailed(e.what());
    }
}

void Plugin::applyReload(const Project& project, const std::string& folder) {
    engine_.load(project);
    if (!liveLink_.folder().empty()) liveLink_.watchFirst(LiveLink::layoutFiles(project.gui));

    presets_.setFactory(project.presets);

    if (paramSignature(engine_.parameters()) != params_.signature()) {
        // Only reached while inactive (see reloadFrom), when no audio thread
        // reads the ids.
        params_.rebuild();
        if (hostParams_) {
            if (active_) {
                rescanPending_ = true;
                if (host_ && host_->requestRestart) host_->requestRestart(host_);
            } else if (hostParams_->rescan) {
                hostParams_->rescan(host_, kClapParamRescanAll);
            }
        }
    }
    if (active_ && engine_.latency() != lastLatency_ && host_ && host_->requestRestart)
        host_->requestRestart(host_);

    if (linkDisplay_) {
        linkDisplay_->projectReloaded(project);
        if (!linkMessage_.empty()) linkDisplay_->setOverlayMessage("");
    }
    linkMessage_.clear();
    logLine("Live Link: reloaded " + folder);
}

void Plugin::reloadFailed(const std::string& text) {
    linkMessage_ = "Live Link — " + text;
    logLine(linkMessage_);
    if (linkDisplay_) linkDisplay_->setOverlayMessage(linkMessage_);
}

}  // namespace orvane::plugin

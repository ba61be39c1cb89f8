/*
 * Keeps the engine's project in step with a linked folder and turns the studio's moves into host
 * edits. Everything runs from tick(), which checks the link, then the folder, then the socket. A
 * new or changed project goes through reloadFrom(), which either applies it at once or parks it in
 * pendingReload_ until deactivated(). Failures end in linkMessage_, which the next successful
 * reload clears.
 */
#include "plugin/live/live_session.h"

#include <algorithm>
#include <cmath>

#include "plugin/clap/param_ids.h"
#include "plugin/product/folders.h"
#include "plugin/product/log.h"

namespace orvane::plugin {
namespace {

constexpr std::uint32_t kLinkCheckTicks = 33;  // about once a second
constexpr std::uint32_t kWatchTicks = 10;      // every 300 ms
constexpr auto kGestureIdle = std::chrono::milliseconds(300);
const char* const kBadge = "LIVE LINK";

}  // namespace

void LiveSession::start() {
    const std::string folder = LiveLink::linkedProject(productId_);
    if (folder.empty()) return;
    // Watched before loading, so a project that fails to load can still be picked up by tick()
    // once its files change.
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

void LiveSession::tick() {
    ++ticks_;
    // The link comes before the folder poll: on tick 330, when both are due, the poll already
    // looks at the new folder.
    if (ticks_ % kLinkCheckTicks == 0) checkLink();
    if (ticks_ % kWatchTicks == 0 && liveLink_.poll()) reloadFrom(liveLink_.folder());
    if (!liveLink_.folder().empty()) {
        // poll() appends, so moves left from the last tick would be applied again.
        remoteLines_.clear();
        remote_.poll(productId_, remoteLines_);
        const auto now = Clock::now();
        // Moves go in before the idle check and share its time, so a gesture moved in this tick
        // cannot end in it.
        applyRemoteMoves(remoteLines_, now);
        endRemoteGestures(false, now);
    } else {
        remote_.close();
        endRemoteGestures(true);
    }
}

void LiveSession::deactivated() {
    if (!pendingReload_) return;
    // The audio thread is stopped: a new parameter list can go in now.
    PendingReload pending = std::move(*pendingReload_);
    // Moving the value out leaves the optional engaged; without the reset reloadWaiting() would
    // stay true.
    pendingReload_.reset();
    try {
        applyReload(pending.project, pending.folder);
    } catch (const std::exception& e) {
        reloadFailed(e.what());
    }
}

const char* LiveSession::linkBadge() const { return liveLink_.folder().empty() ? "" : kBadge; }

void LiveSession::checkLink() {
    const std::string current = LiveLink::linkedProject(productId_);
    if (current == liveLink_.folder()) return;
    if (!current.empty()) {
        liveLink_.watch(current);
        logLine("Live Link active: " + current);
        reloadFrom(current);
    } else {
        // Cleared before the reload, because applyReload() sets up watching only while a folder is
        // linked.
        liveLink_.clear();
        logLine("Live Link off: using the bundled project");
        reloadFrom(bundledProjectDir());
    }
    if (linkDisplay_) linkDisplay_->setBadge(linkBadge());
}

void LiveSession::applyRemoteMoves(const std::vector<RemoteMove>& moves, Clock::time_point now) {
    // One move per parameter, its last: a studio that sends faster than the
    // tick runs costs the host one value per parameter and tick.
    remoteMerged_.clear();
    // Moves gain 0.2, pan 0.5, gain 0.4 merge to gain 0.4, pan 0.5: a parameter keeps its first
    // place and takes its last value.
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
        if (!remoteGestures_.count(index)) owner_.pushEdit({ParamEdit::GestureBegin, index, 0.0});
        // Refreshed even when set() returns nothing to push, so repeated moves hold the gesture
        // open.
        remoteGestures_[index] = now;
        if (const auto stored = params_.set(index, value))
            owner_.pushEdit({ParamEdit::Value, index, *stored});
    }
}

void LiveSession::endRemoteGestures(bool force, Clock::time_point now) {
    for (auto it = remoteGestures_.begin(); it != remoteGestures_.end();) {
        // Strictly more: a gesture last moved at 1000 ms is still open at 1300 ms and ends on the
        // first tick after that.
        if (force || now - it->second > kGestureIdle) {
            owner_.pushEdit({ParamEdit::GestureEnd, it->first, 0.0});
            it = remoteGestures_.erase(it);
        } else {
            ++it;
        }
    }
}

void LiveSession::reloadFrom(const std::string& folder) {
    // Gestures are keyed by parameter index, which may mean another parameter in the new project,
    // so they end while the old list is in place.
    endRemoteGestures(true);
    try {
        Project project = Project::load(folder);
        if (owner_.active() && paramSignature(project.parameters) != params_.signature()) {
            // The audio thread reads the parameter ids while active: a new
            // parameter list goes in at deactivation, which the host is asked
            // for now. Until then the current project keeps playing.
            const bool waiting = pendingReload_.has_value();
            // A newer reload replaces the one waiting, so only the latest project goes in at
            // deactivation.
            pendingReload_ = PendingReload{std::move(project), folder};
            if (!waiting)
                logLine(
                    "Live Link: the parameter list changed; reloading when the host "
                    "restarts the plug-in");
            owner_.requestRestart();
            return;
        }
        // Drops an older waiting project, which deactivated() would otherwise load over this one.
        pendingReload_.reset();
        applyReload(project, folder);
    } catch (const std::exception& e) {
        reloadFailed(e.what());
    }
}

void LiveSession::applyReload(const Project& project, const std::string& folder) {
    // Loaded first: if this throws, neither the owner nor the editor has been told of the project.
    engine_.load(project);
    if (!liveLink_.folder().empty()) liveLink_.watchFirst(LiveLink::layoutFiles(project.gui));

    owner_.projectLoaded(project);
    if (linkDisplay_) {
        linkDisplay_->projectReloaded(project);
        if (!linkMessage_.empty()) linkDisplay_->setOverlayMessage("");
    }
    linkMessage_.clear();
    logLine("Live Link: reloaded " + folder);
}

void LiveSession::reloadFailed(const std::string& text) {
    linkMessage_ = "Live Link — " + text;
    logLine(linkMessage_);
    if (linkDisplay_) linkDisplay_->setOverlayMessage(linkMessage_);
}

}  // namespace orvane::plugin

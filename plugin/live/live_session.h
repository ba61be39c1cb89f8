// The plug-in's live session with the studio: the live link (the link file
// checked about once a second, the linked folder watched every 300 ms and
// reloaded on change) and the studio's parameter moves over its socket,
// turned into host gestures that end 300 ms after their last move. Driven by
// the plug-in's 30 ms tick; main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "plugin/live/link_display.h"
#include "plugin/live/live_link.h"
#include "plugin/live/studio_remote.h"
#include "plugin/params/edit_ring.h"
#include "plugin/params/param_values.h"

namespace orvane::plugin {

class LiveSession {
public:
    using Clock = std::chrono::steady_clock;

    // What the session needs of its plug-in.
    class Owner {
    public:
        virtual ~Owner() = default;
        // Between the host's activate and deactivate: the audio thread reads
        // the parameter list, which must not change then.
        virtual bool active() const = 0;
        // The engine now plays `project`: presets, parameter ids and the host
        // follow. A changed parameter list arrives only while inactive.
        virtual void projectLoaded(const Project& project) = 0;
        // Asks the host to deactivate and activate the plug-in again.
        virtual void requestRestart() = 0;
        // Queues an edit for the host.
        virtual void pushEdit(const ParamEdit& edit) = 0;
    };

    LiveSession(const std::string& productId, Engine& engine, ParamValues& params, Owner& owner)
        : productId_(productId), engine_(engine), params_(params), owner_(owner) {}

    // At init, before anything plays: the linked project, when one is linked,
    // goes into the engine; a failure keeps the engine's project and shows.
    void start();
    // One tick of the plug-in's timer.
    void tick();
    // The host deactivated the plug-in: a reload that waited for it goes in.
    void deactivated();

    // Loads `folder` as the plug-in's project; a failure keeps the old one
    // playing and shows the error. A reload that changes the parameter list
    // while active waits for the host to deactivate the plug-in.
    void reloadFrom(const std::string& folder);
    // Ends the studio's gestures idle for more than 300 ms, or all of them.
    void endRemoteGestures(bool force, Clock::time_point now = Clock::now());
    // Applies the studio's moves as edits that reach the host, at `now`.
    void applyRemoteMoves(const std::vector<RemoteMove>& moves, Clock::time_point now);

    const std::string& linkMessage() const { return linkMessage_; }
    const LiveLink& liveLink() const { return liveLink_; }
    // The editor's badge: "LIVE LINK" while the link is on, else empty.
    const char* linkBadge() const;
    bool reloadWaiting() const { return pendingReload_.has_value(); }
    // The editor's side of the live link; null while no editor is open.
    void setLinkDisplay(LinkDisplay* display) { linkDisplay_ = display; }

private:
    struct PendingReload {
        Project project;
        std::string folder;
    };
    void checkLink();
    void applyReload(const Project& project, const std::string& folder);
    void reloadFailed(const std::string& text);

    const std::string productId_;
    Engine& engine_;
    ParamValues& params_;
    Owner& owner_;
    std::uint32_t ticks_ = 0;
    LiveLink liveLink_;
    std::string linkMessage_;
    StudioRemote remote_;
    std::vector<RemoteMove> remoteLines_;
    std::vector<std::pair<int, double>> remoteMerged_;  // one tick's moves, one per parameter
    std::map<int, Clock::time_point> remoteGestures_;
    std::optional<PendingReload> pendingReload_;
    LinkDisplay* linkDisplay_ = nullptr;
};

}  // namespace orvane::plugin

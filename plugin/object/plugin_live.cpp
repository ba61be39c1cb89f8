// The plug-in's 30 ms main-thread tick, and what a project that the live
// session loaded means for the host. Main thread only.
#include "plugin/clap/param_ids.h"
#include "plugin/object/plugin.h"

namespace orvane::plugin {

void Plugin::onTimer() {
    engine_.collectGarbage();
    if (editQueue_.waiting()) {
        editQueue_.retry();
        requestFlush();
    }
    live_.tick();
    showWaitingEditorChanges();
    if (view_) view_->onHostTimer();
}

bool Plugin::active() const { return active_; }

void Plugin::requestRestart() {
    if (host_ && host_->requestRestart) host_->requestRestart(host_);
}

void Plugin::projectLoaded(const Project& project) {
    presets_.setFactory(project.presets);
    if (paramSignature(engine_.parameters()) != params_.signature()) {
        // Only reached while inactive (see LiveSession::reloadFrom), when no
        // audio thread reads the ids.
        params_.rebuild();
        if (hostParams_) {
            if (active_) {
                rescanPending_ = true;
                requestRestart();
            } else if (hostParams_->rescan) {
                hostParams_->rescan(host_, kClapParamRescanAll);
            }
        }
    }
    if (active_ && engine_.latency() != lastLatency_) requestRestart();
}

}  // namespace orvane::plugin

// The plug-in object's lifecycle, the GUI host operations and preset matching.
#include "plugin/object/plugin.h"

#include <cstring>

#include "plugin/clap/param_ids.h"
#include "plugin/product/log.h"

namespace orvane::plugin {

void bindClapCallbacks(ClapPlugin& record);  // plugin_clap.cpp

Plugin::Plugin(const Product& product, const ClapHost* host) : product_(product), host_(host) {
    clap_.desc = &product.descriptor;
    clap_.pluginData = this;
    bindClapCallbacks(clap_);
}

Plugin::~Plugin() {
    timer_.stop();
    view_.reset();
    gui_.reset();
    if (hostTimer_ && hostTimer_->unregisterTimer && timerId_ != kClapInvalidId)
        hostTimer_->unregisterTimer(host_, timerId_);
}

Plugin* Plugin::from(const ClapPlugin* plugin) {
    return plugin ? static_cast<Plugin*>(plugin->pluginData) : nullptr;
}

template <typename T>
const T* Plugin::hostExtension(const char* id) const {
    if (!host_ || !host_->getExtension) return nullptr;
    return static_cast<const T*>(host_->getExtension(host_, id));
}

bool Plugin::init() {
    hostParams_ = hostExtension<ClapHostParams>(clap_id::kParams);
    hostLatency_ = hostExtension<ClapHostLatency>(clap_id::kLatency);
    hostTimer_ = hostExtension<ClapHostTimerSupport>(clap_id::kTimerSupport);
    hostFd_ = hostExtension<ClapHostPosixFdSupport>(clap_id::kPosixFdSupport);
    hostPresetLoad_ = hostExtension<ClapHostPresetLoad>(clap_id::kPresetLoad);
    if (!hostPresetLoad_)
        hostPresetLoad_ = hostExtension<ClapHostPresetLoad>(clap_id::kPresetLoadDraft);

    try {
        engine_.load(product_.project);
    } catch (const std::exception& e) {
        logLine(std::string("cannot load project: ") + e.what());
        return false;
    }
    live_.start();
    params_.rebuild();
    const auto& parameters = engine_.parameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        params_.set(static_cast<int>(i), parameters[i].defaultValue);

    hostState_ = hostExtension<ClapHostState>(clap_id::kState);
    presets_.setUserDir(product_.vendor, product_.name);
    presets_.setFactory(engine_.project() ? engine_.project()->presets : product_.project.presets);
    presets_.match();

    if (hostTimer_ && hostTimer_->registerTimer &&
        hostTimer_->registerTimer(host_, kTimerMs, &timerId_))
        return true;
    timerId_ = kClapInvalidId;
    if (hostFd_ && hostFd_->registerFd && hostFd_->unregisterFd) {
        const ClapHost* host = host_;
        const ClapHostPosixFdSupport* fds = hostFd_;
        timer_.setFdWatch(
            {[host, fds](int fd) { return fds->registerFd(host, fd, kClapPosixFdRead); },
             [host, fds](int fd) { fds->unregisterFd(host, fd); }});
    }
    // Without a timer nothing follows the live link or the studio; worth a
    // word only when an editor opens (a host's scan would log it for nothing).
    timerMissingUnsaid_ = !timer_.start(kTimerMs, [this] { onTimer(); });
    return true;
}

bool Plugin::activate(double sampleRate) {
    sampleRate_ = sampleRate;
    engine_.prepare(sampleRate);
    active_ = true;
    // Stored before the host hears of it: a host may answer `changed` by
    // deactivating and activating again at once, and that nested activate must
    // find this latency already told.
    const std::int32_t now = engine_.latency();
    if (now == lastLatency_) return true;
    lastLatency_ = now;
    if (hostLatency_ && hostLatency_->changed) hostLatency_->changed(host_);
    return true;
}

void Plugin::deactivate() {
    active_ = false;
    live_.deactivated();
    if (rescanPending_ && hostParams_ && hostParams_->rescan) {
        hostParams_->rescan(host_, kClapParamRescanAll);
        rescanPending_ = false;
    }
    engine_.collectGarbage();
}

void Plugin::reset() { engine_.reset(); }

void Plugin::onFd(int fd, std::uint32_t) {
    if (!timer_.serveFd(fd) && view_) view_->serveFd(fd);
}

// ---- edits ----

void Plugin::requestFlush() {
    if (hostParams_ && hostParams_->requestFlush) hostParams_->requestFlush(host_);
}

void Plugin::pushEdit(const ParamEdit& edit) {
    // The edit carries its parameter's CLAP id from now on, so that a later
    // reload cannot make it land on another parameter.
    ParamEdit stamped = edit;
    stamped.clapId = params_.clapId(edit.index);
    editQueue_.push(stamped);
    requestFlush();
}

// ---- GUI host operations ----

int Plugin::paramIndex(const std::string& id) { return engine_.parameterIndex(id); }

const ParameterSpec* Plugin::paramSpec(int index) {
    const auto& parameters = engine_.parameters();
    if (index < 0 || static_cast<size_t>(index) >= parameters.size()) return nullptr;
    return &parameters[static_cast<size_t>(index)];
}

double Plugin::paramValue(int index) { return engine_.parameter(index); }

void Plugin::beginEdit(int index) { pushEdit({ParamEdit::GestureBegin, index, 0.0}); }

void Plugin::performEdit(int index, double value) {
    // The host hears the value the parameter took, not the one asked for.
    if (const auto stored = params_.set(index, value)) pushEdit({ParamEdit::Value, index, *stored});
}

void Plugin::endEdit(int index) { pushEdit({ParamEdit::GestureEnd, index, 0.0}); }

std::string Plugin::paramText(int index, double value) {
    const ParameterSpec* spec = paramSpec(index);
    return spec ? formatParameter(*spec, value) : std::string();
}

int Plugin::meterSlot(const std::string& name) { return engine_.meterSlot(name); }

float Plugin::readMeter(int slot) { return engine_.readMeter(slot); }

}  // namespace orvane::plugin

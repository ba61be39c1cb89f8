// The C side of the plug-in object: every CLAP callback is a small trampoline
// into a Plugin method inside one exception boundary, which turns a thrown
// exception into a log line and a safe return value.
#include <cstring>
#include <exception>
#include <string>

#include "plugin/object/plugin.h"
#include "plugin/product/log.h"

namespace orvane::plugin {
namespace {

// Runs the body and returns its result, or the fallback when it throws. Result is deduced from
// both where the fallback is given and nothing else, so the fallback's type decides what the
// callback's body is converted to: 0u makes it an unsigned count, false a bool.
template <typename Result, typename Body>
Result guarded(const char* where, Result fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        // Building the message allocates and can throw again. Since the function is noexcept, an
        // exception leaving this handler would end the process, so the inner try drops the log
        // line instead.
        try {
            logLine(std::string(where) + ": " + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            logLine(std::string(where) + ": unknown error");
        } catch (...) {
        }
    }
    return fallback;
}

// The body has no result, so a dummy int lets it share the handlers of guarded().
template <typename Body>
void guardedVoid(const char* where, Body&& body) noexcept {
    guarded(where, 0, [&] {
        body();
        return 0;
    });
}

// The Plugin constructor stores the object's address in the record, which is how a callback that
// gets only the record finds its instance.
Plugin* self(const ClapPlugin* plugin) { return Plugin::from(plugin); }

// ---- plug-in record ----

bool init(const ClapPlugin* p) {
    return guarded("init", false, [&] { return self(p)->init(); });
}
// The record is a member of the Plugin being deleted, so p must not be used once this returns.
void destroy(const ClapPlugin* p) {
    guardedVoid("destroy", [&] { delete self(p); });
}
// The last two arguments are not passed on; the engine is prepared from the sample rate alone.
bool activate(const ClapPlugin* p, double rate, std::uint32_t, std::uint32_t) {
    return guarded("activate", false, [&] { return self(p)->activate(rate); });
}
void deactivate(const ClapPlugin* p) {
    guardedVoid("deactivate", [&] { self(p)->deactivate(); });
}
// Nothing is left to start here: activate() has already prepared the engine.
bool startProcessing(const ClapPlugin*) { return true; }
void stopProcessing(const ClapPlugin*) {}
void reset(const ClapPlugin* p) {
    guardedVoid("reset", [&] { self(p)->reset(); });
}
// Both a null block and an exception answer "continue".
std::int32_t process(const ClapPlugin* p, const ClapProcess* block) {
    return guarded("process", kClapProcessContinue,
                   [&] { return block ? self(p)->process(*block) : kClapProcessContinue; });
}
// extension() compares the id with strcmp, so a null id has to be answered here.
const void* getExtension(const ClapPlugin* p, const char* id) {
    // The cast fixes Result as const void*; a bare nullptr would deduce its own type, to which the
    // body's pointer cannot convert.
    return guarded("get_extension", static_cast<const void*>(nullptr),
                   [&] { return id ? self(p)->extension(id) : nullptr; });
}
void onMainThread(const ClapPlugin*) {}

// ---- extensions ----

std::uint32_t audioPortCount(const ClapPlugin* p, bool isInput) {
    return guarded("audio ports", 0u, [&] { return self(p)->audioPortCount(isInput); });
}
// The null test comes first in the && chain, so the output is dereferenced only when the host gave
// one. The other callbacks with output pointers use the same form.
bool audioPortGet(const ClapPlugin* p, std::uint32_t index, bool isInput, ClapAudioPortInfo* info) {
    return guarded("audio ports", false,
                   [&] { return info && self(p)->audioPortInfo(index, isInput, *info); });
}
// These tables are constant and shared by all instances, so the pointer extension() returns does
// not depend on one Plugin's lifetime; p selects the instance on each call.
constexpr ClapPluginAudioPorts kAudioPorts{&audioPortCount, &audioPortGet};

std::uint32_t notePortCount(const ClapPlugin* p, bool isInput) {
    return guarded("note ports", 0u, [&] { return self(p)->notePortCount(isInput); });
}
bool notePortGet(const ClapPlugin* p, std::uint32_t index, bool isInput, ClapNotePortInfo* info) {
    return guarded("note ports", false,
                   [&] { return info && self(p)->notePortInfo(index, isInput, *info); });
}
constexpr ClapPluginNotePorts kNotePorts{&notePortCount, &notePortGet};

std::uint32_t paramsCount(const ClapPlugin* p) {
    return guarded("params", 0u, [&] { return self(p)->paramCount(); });
}
bool paramsGetInfo(const ClapPlugin* p, std::uint32_t index, ClapParamInfo* info) {
    return guarded("params", false, [&] { return info && self(p)->paramInfo(index, *info); });
}
// Takes the parameter's CLAP id, unlike paramsGetInfo, which takes an index.
bool paramsGetValue(const ClapPlugin* p, std::uint32_t id, double* out) {
    return guarded("params", false, [&] { return out && self(p)->paramValueOf(id, *out); });
}
bool paramsValueToText(const ClapPlugin* p, std::uint32_t id, double value, char* out,
                       std::uint32_t capacity) {
    return guarded("params", false, [&] { return self(p)->valueToText(id, value, out, capacity); });
}
bool paramsTextToValue(const ClapPlugin* p, std::uint32_t id, const char* text, double* out) {
    return guarded("params", false, [&] { return out && self(p)->textToValue(id, text, *out); });
}
void paramsFlush(const ClapPlugin* p, const ClapInputEvents* in, const ClapOutputEvents* out) {
    guardedVoid("params flush", [&] { self(p)->flush(in, out); });
}
// The entries are matched by position, so their order must follow the fields of the struct.
constexpr ClapPluginParams kParams{&paramsCount,       &paramsGetInfo,     &paramsGetValue,
                                   &paramsValueToText, &paramsTextToValue, &paramsFlush};

bool stateSave(const ClapPlugin* p, const ClapOStream* stream) {
    return guarded("state save", false, [&] { return stream && self(p)->saveState(*stream); });
}
bool stateLoad(const ClapPlugin* p, const ClapIStream* stream) {
    return guarded("state load", false, [&] { return stream && self(p)->loadState(*stream); });
}
constexpr ClapPluginState kState{&stateSave, &stateLoad};

std::uint32_t latencyGet(const ClapPlugin* p) {
    return guarded("latency", 0u, [&] { return self(p)->latency(); });
}
constexpr ClapPluginLatency kLatency{&latencyGet};

// The timer id is ignored because init() registers a single host timer.
void onTimer(const ClapPlugin* p, std::uint32_t) {
    guardedVoid("timer", [&] { self(p)->onTimer(); });
}
constexpr ClapPluginTimerSupport kTimer{&onTimer};

// Plugin::onFd offers the descriptor to the fallback timer first and to the editor's view only if
// the timer does not serve it.
void onFd(const ClapPlugin* p, int fd, std::uint32_t flags) {
    guardedVoid("fd", [&] { self(p)->onFd(fd, flags); });
}
constexpr ClapPluginPosixFdSupport kPosixFd{&onFd};

// Neither string is checked here, because the kind decides which one counts: the load key for a
// factory preset, the location for a preset file.
bool presetFromLocation(const ClapPlugin* p, std::uint32_t kind, const char* location,
                        const char* loadKey) {
    return guarded("preset load", false,
                   [&] { return self(p)->loadPresetFrom(kind, location, loadKey); });
}
constexpr ClapPluginPresetLoad kPresetLoad{&presetFromLocation};

bool guiIsApiSupported(const ClapPlugin* p, const char* api, bool floating) {
    return guarded("gui", false, [&] { return self(p)->guiApiSupported(api, floating); });
}
// Agrees with guiApiSupported(), which refuses floating windows. Both outputs are required, as
// both are written.
bool guiGetPreferredApi(const ClapPlugin*, const char** api, bool* floating) {
    if (!api || !floating) return false;
    *api = Plugin::kWindowApi;
    *floating = false;
    return true;
}
bool guiCreate(const ClapPlugin* p, const char* api, bool floating) {
    return guarded("gui create", false, [&] { return self(p)->guiCreate(api, floating); });
}
void guiDestroy(const ClapPlugin* p) {
    guardedVoid("gui destroy", [&] { self(p)->guiDestroy(); });
}
bool guiSetScale(const ClapPlugin* p, double scale) {
    return guarded("gui", false, [&] { return self(p)->guiSetScale(scale); });
}
// On false the outputs may already have been overwritten: Plugin::guiGetSize stores both lengths
// before it tests them for 0.
bool guiGetSize(const ClapPlugin* p, std::uint32_t* width, std::uint32_t* height) {
    return guarded("gui", false,
                   [&] { return width && height && self(p)->guiGetSize(*width, *height); });
}
bool guiCanResize(const ClapPlugin* p) {
    return guarded("gui", false, [&] { return self(p)->guiCanResize(); });
}
bool guiGetResizeHints(const ClapPlugin* p, ClapGuiResizeHints* hints) {
    return guarded("gui", false, [&] { return hints && self(p)->guiResizeHints(*hints); });
}
// The sizes carry the host's wish in and the fitted size out. For a design of 800 x 600, a wish of
// 1000 x 600 gives the smaller ratio of 1.25 and 1.0, so 800 x 600 comes back if the scale limits
// allow 1.0.
bool guiAdjustSize(const ClapPlugin* p, std::uint32_t* width, std::uint32_t* height) {
    return guarded("gui", false,
                   [&] { return width && height && self(p)->guiAdjustSize(*width, *height); });
}
// The new scale comes from the width alone: 1200 for a design 800 wide gives 1.5.
bool guiSetSize(const ClapPlugin* p, std::uint32_t width, std::uint32_t height) {
    return guarded("gui", false, [&] { return self(p)->guiSetSize(width, height); });
}
// Needs an earlier guiCreate, since the view is built around the GUI made there; any previous view
// is replaced.
bool guiSetParent(const ClapPlugin* p, const ClapWindow* window) {
    return guarded("gui set_parent", false,
                   [&] { return window && self(p)->guiSetParent(*window); });
}
// Only embedded editors are supported, so there is no floating window to make transient or to
// title.
bool guiSetTransient(const ClapPlugin*, const ClapWindow*) { return false; }
void guiSuggestTitle(const ClapPlugin*, const char*) {}
// Succeeds even when no view exists yet; visibility is then simply not applied.
bool guiShow(const ClapPlugin* p) {
    return guarded("gui", false, [&] { return self(p)->guiShow(true); });
}
bool guiHide(const ClapPlugin* p) {
    return guarded("gui", false, [&] { return self(p)->guiShow(false); });
}
constexpr ClapPluginGui kGui{
    &guiIsApiSupported, &guiGetPreferredApi, &guiCreate,         &guiDestroy,    &guiSetScale,
    &guiGetSize,        &guiCanResize,       &guiGetResizeHints, &guiAdjustSize, &guiSetSize,
    &guiSetParent,      &guiSetTransient,    &guiSuggestTitle,   &guiShow,       &guiHide};

}  // namespace

// Called from the Plugin constructor, which sets the descriptor and the plug-in data itself, so
// the record is complete before the host can call through it.
void bindClapCallbacks(ClapPlugin& record) {
    record.init = &init;
    record.destroy = &destroy;
    record.activate = &activate;
    record.deactivate = &deactivate;
    record.startProcessing = &startProcessing;
    record.stopProcessing = &stopProcessing;
    record.reset = &reset;
    record.process = &process;
    record.getExtension = &getExtension;
    record.onMainThread = &onMainThread;
}

// Requires a non-null id, which getExtension() ensures. An unknown id gives null, telling the host
// that the extension is not offered.
const void* Plugin::extension(const char* id) const {
    if (std::strcmp(id, clap_id::kAudioPorts) == 0) return &kAudioPorts;
    // Offered for instruments only; for other products this id falls through to the final null.
    if (product_.instrument && std::strcmp(id, clap_id::kNotePorts) == 0) return &kNotePorts;
    if (std::strcmp(id, clap_id::kParams) == 0) return &kParams;
    if (std::strcmp(id, clap_id::kState) == 0) return &kState;
    if (std::strcmp(id, clap_id::kLatency) == 0) return &kLatency;
    if (std::strcmp(id, clap_id::kTimerSupport) == 0) return &kTimer;
    // Hosts may ask under the final or the draft id; both get the same table, just as init() looks
    // up the host's side under either.
    if (std::strcmp(id, clap_id::kPresetLoad) == 0 ||
        std::strcmp(id, clap_id::kPresetLoadDraft) == 0)
        return &kPresetLoad;
    if (std::strcmp(id, clap_id::kPosixFdSupport) == 0) return &kPosixFd;
    if (std::strcmp(id, clap_id::kGui) == 0) return &kGui;
    return nullptr;
}

}  // namespace orvane::plugin

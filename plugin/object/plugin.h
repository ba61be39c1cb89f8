// One CLAP plug-in instance: plays the product's project on its own engine,
// answers the host's extensions, and carries the edits of its GUI and of the
// studio back to the host through the edit ring.
//
// Threads: `process`, `reset` and the start/stop calls run on the host's audio
// thread; everything else on the host's main thread. `process` takes no locks
// and never allocates.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "gui/gui.h"
#include "plugin/clap/clap_abi.h"
#include "plugin/live/link_display.h"
#include "plugin/live/live_session.h"
#include "plugin/live/studio_remote.h"
#include "plugin/params/edit_queue.h"
#include "plugin/params/edit_ring.h"
#include "plugin/params/param_values.h"
#include "plugin/presets/preset_controller.h"
#include "plugin/product/product.h"
#include "plugin/view/main_timer.h"
#include "plugin/view/platform_view.h"

namespace orvane::plugin {

class Plugin : public gui::GuiHost, private PresetController::Owner, private LiveSession::Owner {
public:
    static constexpr int kMaxNotes = 256;
    static constexpr std::uint32_t kMaxChannels = 8;
    static constexpr int kTimerMs = 30;
    // The longest saved state the plug-in reads; longer input fails the load.
    static constexpr std::size_t kMaxStateBytes = 16u << 20;

    Plugin(const Product& product, const ClapHost* host);
    ~Plugin() override;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // The record handed to the host; its plug-in data is this object.
    const ClapPlugin* clapPlugin() const { return &clap_; }
    static Plugin* from(const ClapPlugin* plugin);

    // Lifecycle (main thread).
    bool init();
    bool activate(double sampleRate);
    void deactivate();
    const void* extension(const char* id) const;
    void onTimer();
    void onFd(int fd, std::uint32_t flags);

    // Audio thread.
    void reset();
    std::int32_t process(const ClapProcess& block);

    // Ports and latency.
    std::uint32_t audioPortCount(bool isInput) const;
    bool audioPortInfo(std::uint32_t index, bool isInput, ClapAudioPortInfo& info) const;
    std::uint32_t notePortCount(bool isInput) const;
    bool notePortInfo(std::uint32_t index, bool isInput, ClapNotePortInfo& info) const;
    std::uint32_t latency() const;

    // Params extension.
    std::uint32_t paramCount() const;
    bool paramInfo(std::uint32_t index, ClapParamInfo& info) const;
    bool paramValueOf(std::uint32_t clapId, double& out) const;
    bool valueToText(std::uint32_t clapId, double value, char* out, std::uint32_t capacity) const;
    bool textToValue(std::uint32_t clapId, const char* text, double& out) const;
    void flush(const ClapInputEvents* in, const ClapOutputEvents* out);

    // State extension.
    bool saveState(const ClapOStream& stream);
    bool loadState(const ClapIStream& stream);
    // The saved state as compact JSON text, and its reader.
    std::string stateText() const;
    bool loadStateText(const std::string& text);

    // Operations of the GUI's host interface.
    int paramIndex(const std::string& id);
    const ParameterSpec* paramSpec(int index);
    double paramValue(int index);
    void beginEdit(int index);
    void performEdit(int index, double value);
    void endEdit(int index);
    std::string paramText(int index, double value);
    int meterSlot(const std::string& name);
    float readMeter(int slot);
    std::string presetName();
    bool presetModified();
    // "prev", "next", "save", or any other text for the preset menu, which
    // opens under the box (design units). Needs a view except prev and next.
    void presetAction(const std::string& action, float x, float y, float w, float h);
    // The popup of a stepped parameter's labels; a pick is one whole gesture.
    void choiceMenu(int index, float x, float y, float w, float h);

    // The editor's view; set while the host shows the editor.
    void setView(std::unique_ptr<gui::PlatformView> view);

    // GUI extension (plugin_gui.cpp). Sizes are editor pixels.
#ifdef _WIN32
    static constexpr const char* kWindowApi = clap_id::kWindowWin32;
#else
    static constexpr const char* kWindowApi = clap_id::kWindowX11;
#endif
    bool guiApiSupported(const char* api, bool floating) const;
    bool guiCreate(const char* api, bool floating);
    void guiDestroy();
    bool guiSetScale(double scale);
    bool guiGetSize(std::uint32_t& width, std::uint32_t& height) const;
    bool guiCanResize() const;
    bool guiResizeHints(ClapGuiResizeHints& hints) const;
    bool guiAdjustSize(std::uint32_t& width, std::uint32_t& height) const;
    bool guiSetSize(std::uint32_t width, std::uint32_t height);
    bool guiSetParent(const ClapWindow& window);
    bool guiShow(bool visible);
    // Loads the project's layout into the GUI, falling back to the generated
    // layout with the error as its overlay.
    void loadGui(const Project& project);
    gui::Gui* gui() { return gui_.get(); }
    double guiScale() const { return scale_; }
    // The open editor as the live link's display (plugin_gui.cpp).
    class EditorLinkDisplay;

    // The preset-load extension: a factory preset by name (location kind
    // plug-in, the load key) or a preset file (kind file, the location); a
    // failure also reaches the host's preset-load extension.
    bool loadPresetFrom(std::uint32_t kind, const char* location, const char* loadKey);
    PresetController& presets() { return presets_; }

    // Queues an edit for the host (see EditQueue) and asks the host to flush.
    void pushEdit(const ParamEdit& edit) override;
    const std::vector<std::uint32_t>& paramIds() const { return params_.clapIds(); }
    ParamValues& params() { return params_; }
    Engine& engine() { return engine_; }

    // The live link and the studio's moves.
    LiveSession& live() { return live_; }

private:
    // LiveSession::Owner
    bool active() const override;
    void projectLoaded(const Project& project) override;
    void requestRestart() override;
    // The editor's changes that waited for a menu or dialog to close.
    void showWaitingEditorChanges();
    // Sizes the view to the GUI's design at the current scale and redraws.
    void fitView();
    void handleEvent(const ClapEventHeader& event);
    void drainEdits(const ClapOutputEvents& out);
    void requestFlush();
    // PresetController::Owner
    gui::PlatformView* presetView() override;
    void presetValuesChanged() override;
    template <typename T>
    const T* hostExtension(const char* id) const;

    ClapPlugin clap_{};
    std::array<NoteEvent, kMaxNotes> notes_{};
    std::uint64_t noteCount_ = 0;
    const Product& product_;
    const ClapHost* host_;
    const ClapHostParams* hostParams_ = nullptr;
    const ClapHostLatency* hostLatency_ = nullptr;
    const ClapHostTimerSupport* hostTimer_ = nullptr;
    const ClapHostState* hostState_ = nullptr;
    const ClapHostPosixFdSupport* hostFd_ = nullptr;
    const ClapHostPresetLoad* hostPresetLoad_ = nullptr;
    std::uint32_t timerId_ = kClapInvalidId;
    bool timerMissingUnsaid_ = false;  // no timer runs; said at the first editor
    Engine engine_;
    ParamValues params_{engine_};
    EditRing edits_;
    EditQueue editQueue_{edits_};
    bool active_ = false;
    bool rescanPending_ = false;
    std::int32_t lastLatency_ = 0;
    double sampleRate_ = 48000;
    PresetController presets_{engine_, params_, *this};
    LiveSession live_{product_.id, engine_, params_, *this};
    MainTimer timer_;
    std::unique_ptr<gui::Gui> gui_;
    double scale_ = 1.0;
    std::unique_ptr<gui::PlatformView> view_;
    std::unique_ptr<LinkDisplay> editorLink_;  // registered while a GUI exists
    // Menus and dialogs of the editor open now (presetAction, choiceMenu).
    int modalOpen_ = 0;
};

}  // namespace orvane::plugin

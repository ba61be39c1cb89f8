// The studio's window in a test program: its own Xvfb and session bus, a
// fresh home, the application state, the window and the command core, with
// the main loop pumped while the test waits and page script run in the view.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/xvfb.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/main/state/app_state.h"
#include "studio/src/main/tests/session_bus.h"
#include "studio/src/main/window/window_shell.h"

namespace orvane_studio::testing {

// Runs the main context until `done` holds or `limit` passes; whether it held.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10));
void pump_for(std::chrono::milliseconds span);

// No accessibility bus, no desktop portals and no settings service: the
// studio under test needs none. English texts.
struct QuietDesktop {
    orvane::plugin::testing::ScopedEnv env;
    QuietDesktop();
};

struct WindowStudio {
    QuietDesktop quiet;
    orvane::plugin::testing::Xvfb x{"1920x1200x24"};
    SessionBus bus;
    orvane::testing::TempFolder home;
    FolderEnv env{{{"HOME", home.path()}, {"XDG_DATA_HOME", home.file("data")}}};
    AppState state;
    WindowShell shell{{home.file("web"), std::chrono::milliseconds(2000)}};
    std::unique_ptr<Core> core;
    // The error building the window answered, if any.
    std::optional<std::string> built;

    // No audio, the plug-in link started.
    WindowStudio();

    // The core on `table`, then the window showing `context`'s page when the
    // display and the bus run.
    void make_core(CommandTable table);
    void build(Context context);

    WebKitWebView* view() { return shell.web_view(); }

    // A call of page script under way: its value as JSON, or "error: " and
    // the rejection's text, once done.
    struct PageCall {
        bool done = false;
        std::string out;
    };
    // Starts `body` as an async function in the page; the main loop answers it.
    std::unique_ptr<PageCall> start_js(const std::string& body);
    std::string finish(PageCall& call, const std::string& body,
                       std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs `body` as an async function in the page and waits for it.
    std::string js(const std::string& body,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));
};

}  // namespace orvane_studio::testing

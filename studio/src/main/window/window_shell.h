// The studio's window: a GtkApplication with one window holding the page in a
// WebKitWebView, the native menu bar, the "ipc" message handler that hands
// calls to the command core and the events the core emits. The GTK main
// thread is the core's event loop.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "studio/src/main/facilities/close_handshake.h"
#include "studio/src/main/startup/shell.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace orvane_studio {

// The origin of the page; nothing else is shown or answered.
inline constexpr const char* kPageOrigin = "orvane://app/";

struct WindowOptions {
    // Where the page's localStorage is kept; <data>/Orvane/WebData when empty.
    std::filesystem::path web_data;
    // How long quitting waits for the page's "close_ready".
    std::chrono::milliseconds close_wait = kCloseWait;
    // The folder of the web process's extension (bytes for the page without
    // the page's scheme); a folder "web-extension" beside the program when
    // empty. Without it the page fetches the bytes on the scheme.
    std::filesystem::path web_extensions;
};

// Sets what the web engine reads from the environment when it starts (and
// hands on to its web process) for this machine, keeping what the user set:
// without a GPU render node in `dri`, no DMA-BUF renderer, whose set-up would
// first build a GL display drawn by the CPU. Call before the process starts
// other threads: it changes the environment.
void prepare_web_engine(const std::filesystem::path& dri = "/dev/dri");

class WindowShell final : public Shell {
public:
    explicit WindowShell(WindowOptions options = {});
    ~WindowShell() override;

    // Opens the display and starts loading the page from `context` in the
    // web view (its web process starts meanwhile); the error when there is no
    // display. Once only: a second call does nothing.
    std::optional<std::string> start(const Context& context, Core& core) override;
    // Starts the page as start does when it has not, then builds the
    // application, its menu and the window around the view.
    std::optional<std::string> build(Context context, Core& core) override;
    // Runs the GTK main loop until the user quits.
    void run(Core& core) override;
    std::optional<std::string> install_menu(const std::string& lang) override;

    // Quits as the menu's Quit item does: "close-requested" to the page, then
    // the main loop runs until the page's "close_ready" or the close wait,
    // and the window goes.
    void quit();

    // What a drop of text/uri-list on the window does: the local files among
    // `uris` reach the page as a drop event. False when there are none.
    bool drop_uris(const std::vector<std::string>& uris);

    GtkApplication* application() const;
    GtkWindow* window() const;
    WebKitWebView* web_view() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane_studio

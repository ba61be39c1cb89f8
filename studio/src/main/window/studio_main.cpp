// orvane-studio: the studio in its window. A build with the loopback adapter
// (never packaged) also serves the commands over it beside the window when
// ORVANE_STUDIO_ADAPTER_FILE names the file for its URL, so that tests can
// drive the studio as a user runs it; such a build also takes the test
// programs' options (test_options.h), --page among them.
#include <cstdlib>

#include "studio/src/main/startup/start_trace.h"
#include "studio/src/main/startup/startup.h"
#include "studio/src/main/window/window_shell.h"
#ifdef ORVANE_STUDIO_WITH_ADAPTER
#include "studio/src/main/adapter/adapter_shell.h"
#include "studio/src/main/adapter/test_options.h"
#endif

namespace orvane_studio {
namespace {

#ifdef ORVANE_STUDIO_WITH_ADAPTER
// The window, with the adapter serving the same core beside it.
class WindowWithAdapter final : public Shell {
public:
    WindowWithAdapter(WindowShell& window, std::string access_file)
        : window_(window), adapter_(std::move(access_file)) {}

    std::optional<std::string> start(const Context& context, Core& core) override {
        return window_.start(context, core);
    }
    std::optional<std::string> build(Context context, Core& core) override {
        if (auto error = window_.build(context, core)) return error;
        return adapter_.build(std::move(context), core);
    }
    void run(Core& core) override { window_.run(core); }
    std::optional<std::string> install_menu(const std::string& lang) override {
        return window_.install_menu(lang);
    }

private:
    WindowShell& window_;
    AdapterShell adapter_;
};
#endif

}  // namespace
}  // namespace orvane_studio

int main(int argc, char** argv) {
    orvane_studio::start_mark("main");
    orvane_studio::prepare_web_engine();
    orvane_studio::WindowShell shell;
#ifdef ORVANE_STUDIO_WITH_ADAPTER
    std::optional<orvane_studio::Startup> startup =
        orvane_studio::startup_from_options(argc, argv, "orvane-studio");
    if (!startup) return 2;
    if (const char* file = std::getenv("ORVANE_STUDIO_ADAPTER_FILE")) {
        orvane_studio::WindowWithAdapter both(shell, file);
        orvane_studio::run_studio(both, std::move(*startup));
    }
    orvane_studio::run_studio(shell, std::move(*startup));
#else
    (void)argc;
    (void)argv;
    orvane_studio::run_studio(shell);
#endif
}

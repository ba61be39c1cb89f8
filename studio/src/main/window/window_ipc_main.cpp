// orvane-studio-window-ipc: the studio in its window with the loopback
// adapter beside it, on one command core. Tests drive the window as a person
// does (keys through XTest) and read on the adapter's /events what reached
// the page. It writes the adapter's URL, with the access token, to the file
// that ORVANE_STUDIO_ADAPTER_FILE names. Never packaged.
//
//   orvane-studio-window-ipc [--page DIR] [--account-status JSON]   (test_options.h)
#include <cstdlib>
#include <string>

#include "studio/src/main/adapter/adapter_shell.h"
#include "studio/src/main/adapter/test_options.h"
#include "studio/src/main/window/window_shell.h"

namespace orvane_studio {
namespace {

// The window as the shell, the adapter serving the same core and page.
class WindowWithAdapter final : public Shell {
public:
    explicit WindowWithAdapter(std::string access_file) : adapter_(std::move(access_file)) {}

    std::optional<std::string> build(Context context, Core& core) override {
        if (auto failure = window_.build(context, core)) return failure;
        return adapter_.build(std::move(context), core);
    }
    void run(Core& core) override { window_.run(core); }
    std::optional<std::string> install_menu(const std::string& lang) override {
        return window_.install_menu(lang);
    }

private:
    WindowShell window_;
    AdapterShell adapter_;
};

}  // namespace
}  // namespace orvane_studio

int main(int argc, char** argv) {
    using namespace orvane_studio;
    std::optional<Startup> startup = startup_from_options(argc, argv, "orvane-studio-window-ipc");
    if (!startup) return 2;
    const char* file = std::getenv("ORVANE_STUDIO_ADAPTER_FILE");
    WindowWithAdapter shell(file ? file : "");
    run_studio(shell, std::move(*startup));
}

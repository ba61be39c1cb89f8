// orvane-studio-ipc: the studio with the loopback adapter as its only shell,
// for driving it from a browser or a test. It writes its URL, with the access
// token, to the file that ORVANE_STUDIO_ADAPTER_FILE names (mode 0600), and
// runs until SIGTERM or SIGINT. SIGUSR1 and SIGUSR2 emit "open-settings" and
// "open-about", as the menu's items do.
//
//   orvane-studio-ipc [--page DIR] [--account-status JSON]   (test_options.h)
#include <cstdlib>

#include "studio/src/main/adapter/adapter_shell.h"
#include "studio/src/main/adapter/test_options.h"

int main(int argc, char** argv) {
    using namespace orvane_studio;
    AdapterShell::block_stop_signals();
    std::optional<Startup> startup = startup_from_options(argc, argv, "orvane-studio-ipc");
    if (!startup) return 2;
    const char* file = std::getenv("ORVANE_STUDIO_ADAPTER_FILE");
    AdapterShell shell(file ? file : "");
    run_studio(shell, std::move(*startup));
}

// orvane-studio-ipc: the studio with the loopback adapter as its only shell,
// for driving it from a browser or a test. It writes its URL, with the access
// token, to the file that ORVANE_STUDIO_ADAPTER_FILE names (mode 0600), and
// runs until SIGTERM or SIGINT. SIGUSR1 and SIGUSR2 emit "open-settings" and
// "open-about", as the menu's items do.
//
//   orvane-studio-ipc [--page DIR] [--account-status JSON]
//
// --page serves the page from a folder instead of the one built in;
// --account-status answers account_status with that record (a signed-in
// studio for tests, until the online services can be faked as a whole).
#include <cstdlib>
#include <iostream>
#include <string>

#include "studio/src/main/adapter/account_double.h"
#include "studio/src/main/adapter/adapter_shell.h"
#include "studio/src/main/startup/startup.h"

int main(int argc, char** argv) {
    using namespace orvane_studio;
    AdapterShell::block_stop_signals();
    Startup startup;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--page" && i + 1 < argc) {
            const std::string dir = argv[++i];
            startup.inner = [dir] { return main::inner_from(dir); };
        } else if (option == "--account-status" && i + 1 < argc) {
            nlohmann::json status = nlohmann::json::parse(argv[++i], nullptr, false);
            if (!status.is_object()) {
                std::cerr << "orvane-studio-ipc: --account-status takes a JSON object\n";
                return 2;
            }
            startup.online = [status](std::shared_ptr<updater::Pending> pending) {
                return with_account_status(offline_services(std::move(pending)), status);
            };
        } else {
            std::cerr << "usage: orvane-studio-ipc [--page DIR] [--account-status JSON]\n";
            return 2;
        }
    }
    const char* file = std::getenv("ORVANE_STUDIO_ADAPTER_FILE");
    AdapterShell shell(file ? file : "");
    run_studio(shell, startup);
}

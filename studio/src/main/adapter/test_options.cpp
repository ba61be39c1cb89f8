/*
 * Turns the command line into a Startup, leaving each field that no option sets at its default.
 * The page and the online services are stored as functions for the caller to run later, while the
 * status JSON is checked at once. A repeated option replaces its earlier value.
 */
#include "studio/src/main/adapter/test_options.h"

#include <iostream>

#include "studio/src/main/adapter/account_double.h"
#include "studio/src/main/commands/account_services.h"

namespace orvane_studio {

std::optional<Startup> startup_from_options(int argc, char** argv, const std::string& program) {
    Startup startup;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option given last, without its value, fails this test and ends in the usage message.
        if (option == "--page" && i + 1 < argc) {
            const std::string dir = argv[++i];
            startup.inner = [dir] { return main::inner_from(dir); };
        } else if (option == "--account-status" && i + 1 < argc) {
            // With exceptions off, unparsable text gives a discarded value, which is no object, so
            // it is refused just like `[1]`.
            nlohmann::json status = nlohmann::json::parse(argv[++i], nullptr, false);
            if (!status.is_object()) {
                std::cerr << program << ": --account-status takes a JSON object\n";
                return std::nullopt;
            }
            // Only the status is the double's: the other calls (news, account
            // details) go to the studio's service, the fake one in tests.
            startup.online = [status](std::shared_ptr<updater::Pending> pending) {
                return with_account_status(studio_online_services(std::move(pending)), status);
            };
        } else if (option == "--update-key" && i + 1 < argc) {
            startup.update_key = argv[++i];
        } else {
            std::cerr << "usage: " << program
                      << " [--page DIR] [--account-status JSON] [--update-key BASE64]\n";
            return std::nullopt;
        }
    }
    return startup;
}

}  // namespace orvane_studio

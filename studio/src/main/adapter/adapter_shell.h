// The loopback adapter as the studio's only shell: the page and the commands
// over HTTP, the event loop on the main thread until SIGTERM or SIGINT. It has
// no menu: SIGUSR1 stands in for the settings item ("open-settings") and
// SIGUSR2 for the about item ("open-about").
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "studio/src/main/adapter/adapter.h"
#include "studio/src/main/startup/shell.h"

namespace orvane_studio {

class AdapterShell final : public Shell {
public:
    // `access_file`: where the URL with the token is written (mode 0600).
    explicit AdapterShell(std::string access_file);

    // Blocks SIGTERM, SIGINT, SIGUSR1 and SIGUSR2 in the calling thread and every thread it
    // starts later, so that the event loop alone handles them. Call first in main.
    static void block_stop_signals();

    std::optional<std::string> build(Context context, Core& core) override;
    void run(Core& core) override;

private:
    std::string access_file_;
    std::unique_ptr<Adapter> adapter_;
};

}  // namespace orvane_studio

// The update commands over the updater: "update_check" and "update_install"
// answered by the updater's command bodies, every other online command by
// the services they wrap.
#pragma once

#include <memory>

#include "studio/src/main/commands/online.h"
#include "studio/src/updater/commands.h"

namespace orvane_studio {

// `inner` with its two update commands answered by an updater made from
// `settings` at each call, sharing `pending`; progress goes to every window
// as "update-progress".
std::shared_ptr<OnlineServices> with_updates(std::shared_ptr<OnlineServices> inner,
                                             std::shared_ptr<const updater::Settings> settings,
                                             std::shared_ptr<updater::Pending> pending);

}  // namespace orvane_studio

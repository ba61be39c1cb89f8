// The account and news commands over the studio's online service: the nine
// bodies of the account, sign-in and news calls, with the pack step after
// every answer that ends signed in. The update commands go to `updates`.
#pragma once

#include <memory>

#include "studio/src/main/commands/online.h"
#include "studio/src/packs/packs.h"

namespace orvane_studio {

std::shared_ptr<OnlineServices> account_services(packs::Setup setup,
                                                 std::shared_ptr<OnlineServices> updates);

// The studio's online services: the account and news commands over the
// service with the product's packs; the update commands the offline
// stand-ins, which start-up puts the updater in front of (with_updates).
std::shared_ptr<OnlineServices> studio_online_services(std::shared_ptr<updater::Pending> pending);

}  // namespace orvane_studio

// A stand-in for the online services in browser tests: answers
// account_status with the record the test gives and leaves every other
// online command to `rest`.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "studio/src/main/commands/online.h"

namespace orvane_studio {

std::shared_ptr<OnlineServices> with_account_status(std::shared_ptr<OnlineServices> rest,
                                                    nlohmann::json status);

}  // namespace orvane_studio

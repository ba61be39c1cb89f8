// Dialogs that answer from a queue that a test fills, and record every
// request as the page made it: the loopback adapter's dialogs, where no
// person is there to choose.
#pragma once

#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>

#include "studio/src/main/facilities/dialogs.h"

namespace orvane_studio {

class QueuedDialogs final : public Dialogs {
public:
    // Appends answers; each dialog takes the first one left (null when none is).
    void queue(const nlohmann::json& answers);
    // Every request so far: {"dialog": "open"|"save"|"message", ...its fields}.
    nlohmann::json requests() const;

    void open(const OpenDialog& dialog, Done done) override;
    void save(const SaveDialog& dialog, Done done) override;
    void ask(const QuestionDialog& dialog, Done done) override;

private:
    nlohmann::json take(nlohmann::json request);

    mutable std::mutex lock_;
    std::deque<nlohmann::json> answers_;
    nlohmann::json requests_ = nlohmann::json::array();
};

}  // namespace orvane_studio

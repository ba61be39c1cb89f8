/*
 * Limits each call to one answer: all copies of a responder share one State, whose atomic flag is
 * claimed before delivery.
 */
#include "studio/src/main/core/call.h"

#include <atomic>
#include <iostream>

namespace orvane_studio {

struct Responder::State {
    std::string command;
    Deliver deliver;
    std::atomic<bool> answered{false};

    State(std::string c, Deliver d) : command(std::move(c)), deliver(std::move(d)) {}
    ~State() {
        // Runs on whichever thread drops the last copy, so `deliver` must be callable from there.
        if (!answered.exchange(true) && deliver) deliver(Reply::error(kNoAnswer));
    }
};

Responder::Responder(std::string command, Deliver deliver)
    : state_(std::make_shared<State>(std::move(command), std::move(deliver))) {}

void Responder::answer(Reply reply) const {
    // The exchange lets just one of two threads answering at once see false.
    if (state_->answered.exchange(true)) {
        std::cerr << "[studio] a second answer to command " + state_->command + " was dropped\n";
        return;
    }
    if (state_->deliver) state_->deliver(std::move(reply));
}

bool Responder::answered() const { return state_->answered.load(); }

}  // namespace orvane_studio

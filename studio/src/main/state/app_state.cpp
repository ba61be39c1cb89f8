/*
 * Keeps the open project that DAW follow compares with the engine, and turns changed parameter
 * values into text for the plug-ins of the same product. Replacing the session, comparing and
 * counting each hold the lock of followed_project, and last_values carries the baseline from one
 * comparison to the next.
 */
#include "studio/src/main/state/app_state.h"

#include <cmath>

#include "studio/src/engine/values.h"
#include "studio/src/remote/value_text.h"

namespace orvane_studio {

void AppState::set_session(std::string_view json) {
    // Parsed before the lock is taken, so text that fails leaves the old session and its baseline
    // in place.
    std::optional<Session> session = session_of(json);
    if (!session) return;
    const std::lock_guard<std::mutex> guard(followed_project.lock);
    followed_project.session = std::move(*session);
}

void AppState::follow_controls(ov_engine* engine) {
    follow_values([engine](const std::vector<std::string>& ids) {
        return engine::followed_values(engine, ids);
    });
}

void AppState::follow_values(
    const std::function<std::vector<double>(const std::vector<std::string>&)>& read) {
    const std::lock_guard<std::mutex> guard(followed_project.lock);
    Session& session = followed_project.session;
    std::vector<double> values = read(session.param_ids);
    // After set_session the baseline is empty, so a first comparison with parameters stores the
    // values and sends nothing; the loop below relies on equal sizes.
    if (session.last_values.size() != values.size()) {
        session.last_values = std::move(values);
        return;
    }
    std::string lines;
    const bool follow = remote->follow.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double now = values[i];
        const double before = session.last_values[i];
        const bool changed = std::isnan(now) || std::isnan(before) || now != before;
        if (changed && follow) lines += remote::set_line(session.param_ids[i], now);
    }
    // The baseline moves on even while follow is off, so switching it on later does not send old
    // changes.
    session.last_values = std::move(values);
    if (!lines.empty()) remote->send(session.product_id, lines);
}

std::uint64_t AppState::followers() {
    const std::lock_guard<std::mutex> guard(followed_project.lock);
    const std::string& product = followed_project.session.product_id;
    const remote::Remote::Locked clients = remote->lock_clients();
    remote::Remote::prune(clients.clients);
    std::uint64_t count = 0;
    for (const remote::Client& client : clients.clients)
        if (client.id == product) ++count;
    return count;
}

}  // namespace orvane_studio

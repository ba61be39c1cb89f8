/*
 * Scripts a MIDI system in memory for tests. The backend and the clients it creates share one
 * lock-guarded state through a shared_ptr, so a client stays usable even after the backend is
 * gone. A test sets ports and refusals, the code under test creates clients and connects them by
 * index and name, and send() runs the stored callbacks on its caller's thread. A connection stays
 * open from a successful connect() until its client is destroyed; changing the port list leaves it
 * alone, so closing is up to the client's owner.
 */
#include "studio/src/midi/fake_backend.h"

#include <utility>

namespace orvane_studio::midi {

struct FakeBackend::State {
    mutable std::mutex lock;
    std::vector<Port> ports;
    // Creations still to be refused; this counts down only once refusals_after has reached zero.
    int refusals = 0;
    int refusals_after = 0;
    int created = 0;
    std::vector<std::string> client_names;
    std::vector<std::string> connection_names;
    // Only grows, so a closed connection's id is not given out again.
    int next_id = 0;
    // Open connections: id -> {port name, callback}.
    std::map<int, std::pair<std::string, MessageCallback>> open;
};

namespace {

class FakeClient final : public InputClient {
public:
    explicit FakeClient(std::shared_ptr<FakeBackend::State> state) : state_(std::move(state)) {}

    ~FakeClient() override {
        const std::lock_guard<std::mutex> hold(state_->lock);
        // After no successful connect() the id is still -1 and there is no entry to remove.
        if (id_ >= 0) state_->open.erase(id_);
    }

    unsigned port_count() override {
        const std::lock_guard<std::mutex> hold(state_->lock);
        return static_cast<unsigned>(state_->ports.size());
    }

    std::optional<std::string> port_name(unsigned index) override {
        const std::lock_guard<std::mutex> hold(state_->lock);
        if (index >= state_->ports.size() || !state_->ports[index].readable) return std::nullopt;
        return state_->ports[index].name;
    }

    bool connect(unsigned index, const std::string& expected_name,
                 const std::string& connection_name, MessageCallback callback) override {
        const std::lock_guard<std::mutex> hold(state_->lock);
        // Recorded before the checks, so refused attempts are counted too and a test can see
        // retries.
        state_->connection_names.push_back(connection_name);
        if (id_ >= 0 || index >= state_->ports.size()) return false;
        const auto& port = state_->ports[index];
        // The name is compared again because the ports may have changed since the caller listed
        // them, and the index may now belong to another port.
        if (!port.readable || port.name != expected_name || !port.connectable) return false;
        id_ = state_->next_id++;
        state_->open.emplace(id_, std::pair{port.name, std::move(callback)});
        return true;
    }

private:
    std::shared_ptr<FakeBackend::State> state_;
    int id_ = -1;
};

}  // namespace

FakeBackend::FakeBackend() : state_(std::make_shared<State>()) {}

void FakeBackend::set_ports(std::vector<Port> ports) {
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->ports = std::move(ports);
}

void FakeBackend::refuse_clients(int count, int skip) {
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->refusals = count;
    state_->refusals_after = skip;
}

int FakeBackend::send(const std::string& port, std::vector<std::uint8_t> bytes) {
    // Delivered under the lock, so a connection that is being closed waits
    // for a delivery in progress, as a real MIDI system's close does.
    const std::lock_guard<std::mutex> hold(state_->lock);
    int reached = 0;
    for (const auto& [id, connection] : state_->open) {
        if (connection.first != port) continue;
        // The lock is not recursive, so a callback must not call the backend or destroy a client.
        connection.second(std::span<const std::uint8_t>(bytes));
        ++reached;
    }
    return reached;
}

int FakeBackend::open_connections(const std::string& port) const {
    const std::lock_guard<std::mutex> hold(state_->lock);
    int count = 0;
    for (const auto& entry : state_->open) count += entry.second.first == port ? 1 : 0;
    return count;
}

int FakeBackend::clients_created() const {
    const std::lock_guard<std::mutex> hold(state_->lock);
    return state_->created;
}

std::vector<std::string> FakeBackend::client_names() const {
    const std::lock_guard<std::mutex> hold(state_->lock);
    return state_->client_names;
}

std::vector<std::string> FakeBackend::connection_names() const {
    const std::lock_guard<std::mutex> hold(state_->lock);
    return state_->connection_names;
}

std::unique_ptr<InputClient> FakeBackend::create_client(const std::string& name) {
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->client_names.push_back(name);
    // With refuse_clients(1, 1) the first creation passes and takes the skip to 0, the second
    // returns null and the third passes. The name is recorded above in all three cases.
    if (state_->refusals_after > 0) {
        --state_->refusals_after;
    } else if (state_->refusals > 0) {
        --state_->refusals;
        return nullptr;
    }
    ++state_->created;
    return std::make_unique<FakeClient>(state_);
}

}  // namespace orvane_studio::midi

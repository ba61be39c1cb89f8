// Starts orvane-fake-service for one test, talks to it and stops it by its
// process id (SIGTERM, then SIGKILL) when the object goes.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>

namespace orvane_studio::fake_service {

class FakeService {
public:
    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // False when the service did not start.
    bool running() const { return port_ > 0; }
    pid_t pid() const { return pid_; }

    // "http://127.0.0.1:<port>", the value for ORVANE_API.
    std::string url() const;

    // Scripts replies for one method and path: `replies` in turn, then
    // `fallback` (when not null) for every later request.
    void script(const std::string& method, const std::string& path, const nlohmann::json& replies,
                const nlohmann::json& fallback = nullptr) const;

    // Every request received so far, in order.
    nlohmann::json log() const;

    // Makes `token` a session of the account `email`.
    void add_token(const std::string& token, const std::string& email) const;

    // Serves a pack list signed with the key of `config`'s "seed" (see
    // service_state.h); the public key, standard base64.
    std::string serve_packs(const nlohmann::json& config) const;

    // Sets up the Mac build service (see build_service.h).
    void serve_mac(const nlohmann::json& config) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace orvane_studio::fake_service

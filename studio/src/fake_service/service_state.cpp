/*
 * Keeps the sessions, the pack configuration and the signing key behind one mutex and answers the
 * service's API from them. Sessions enter through add_token or a verify request and are looked up
 * by bearer token for the account and pack routes. serve_packs must have stored a key before the
 * pack list can be answered, since signed_list signs with it. The private helpers take no lock
 * themselves: their callers hold the mutex, which is not recursive.
 */
#include "studio/src/fake_service/service_state.h"

#include <sodium.h>

#include <chrono>
#include <thread>

#include "plugin/testing/file_text.h"
#include "studio/src/account/sha256.h"
#include "studio/src/account/testing/base64.h"

namespace orvane_studio::fake_service {
namespace {

using nlohmann::json;

using account::testing::base64;

// A null body sets the status alone, with no content or content type, as the 204 replies and the
// pack routes' errors need.
void reply(httplib::Response& response, int status, const json& body = nullptr) {
    response.status = status;
    if (!body.is_null()) response.set_content(body.dump(), "application/json");
}

// Malformed JSON yields a discarded value instead of an exception, so a caller has to check
// is_object() before reading fields.
json body_of(const httplib::Request& request) { return json::parse(request.body, nullptr, false); }

}  // namespace

void ServiceState::add_token(const json& request) {
    const std::lock_guard<std::mutex> guard(mutex_);
    sessions_[request.value("token", "")] = request.value("email", "");
}

json ServiceState::serve_packs(const json& request) {
    // A negative result means the library could not be initialised; a repeated call returns 1 and
    // passes.
    if (sodium_init() < 0) return nullptr;
    const std::string seed_hex = request.value("seed", std::string(64, '0'));
    unsigned char seed[crypto_sign_SEEDBYTES] = {};
    sodium_hex2bin(seed, sizeof seed, seed_hex.data(), seed_hex.size(), nullptr, nullptr, nullptr);
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
    // The key pair follows from the seed alone, so the same seed gives the same public key in
    // every run.
    crypto_sign_seed_keypair(public_key, secret_key, seed);
    // Locked only once the keys are ready, so that the configuration and the key change together
    // for any request that reads them.
    const std::lock_guard<std::mutex> guard(mutex_);
    packs_ = request;
    secret_key_.assign(reinterpret_cast<char*>(secret_key), sizeof secret_key);
    return {
        {"public_key", base64(std::string(reinterpret_cast<char*>(public_key), sizeof public_key),
                              sodium_base64_VARIANT_ORIGINAL)}};
}

// Reads sessions_ without locking, so the caller must hold mutex_. The scheme is matched with its
// exact case and one space; any other header counts as signed out.
std::optional<std::string> ServiceState::email_of(const httplib::Request& request) {
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0) return std::nullopt;
    const auto found = sessions_.find(header.substr(prefix.size()));
    if (found == sessions_.end()) return std::nullopt;
    return found->second;
}

bool ServiceState::signed_in(const httplib::Request& request) {
    const std::lock_guard<std::mutex> guard(mutex_);
    return email_of(request).has_value();
}

// Hashes the pack files anew at each call, so a file changed after serve_packs is listed with its
// current digest. An entry's own "sha256" wins over the computed one, which lets a test list a
// digest that does not match the file. The caller holds mutex_ and has made sure that a key is
// set.
std::string ServiceState::signed_list() {
    json listed = json::object();
    const json packs = packs_.value("packs", json::object());
    for (const auto& [key, entry] : packs.items()) {
        const auto digest = account::sha256_file(entry.value("file", std::string()));
        listed[key] = {{"sha256", entry.value("sha256", digest.value_or(""))}};
    }
    // The signature covers exactly these bytes and the same bytes are encoded below, so a verifier
    // checks the decoded payload as it stands rather than a JSON text it wrote again.
    const std::string payload = json{
        {"platform", packs_.value("platform", "")},
        {"abi", packs_.value("abi", "")},
        {"packs", listed}}.dump();
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(payload.data()),
                         payload.size(),
                         reinterpret_cast<const unsigned char*>(secret_key_.data()));
    constexpr int url_safe = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The result is payload, dot, signature. The dot is not in the URL-safe alphabet, so it
    // separates the two without doubt; the 64 signature bytes become 86 characters without
    // padding.
    return base64(payload, url_safe) + "." +
           base64(std::string(reinterpret_cast<char*>(signature), sizeof signature), url_safe);
}

bool ServiceState::answer(const httplib::Request& request, httplib::Response& response) {
    const std::string& method = request.method;
    const std::string& path = request.path;
    // A unique_lock, not a lock_guard, because the pack list route lets go of the mutex before its
    // delay.
    std::unique_lock<std::mutex> guard(mutex_);
    if (method == "POST" && path == "/v1/auth/check") {
        reply(response, 200,
              {{"exists", false},
               {"termsNeeded", true},
               {"terms",
                {{"version", "1"},
                 {"url", "https://orvane.audio/terms"},
                 {"privacy", "https://orvane.audio/privacy"}}}});
    } else if (method == "POST" && path == "/v1/auth/start") {
        reply(response, 204);
    } else if (method == "POST" && path == "/v1/auth/verify") {
        const json body = body_of(request);
        if (!body.is_object() || body.value("code", "") != "123456")
            return reply(response, 400, {{"error", "nope"}}), true;
        // The counter rises before use, so the first token is "tok-1", and a second sign-in of the
        // same account gets a session of its own.
        const std::string token = "tok-" + std::to_string(++issued_);
        sessions_[token] = body.value("email", "");
        reply(response, 200, {{"token", token}});
    } else if (path == "/v1/account" || path == "/v1/auth/logout") {
        // Both paths share the session check, and after it the method alone decides what happens.
        const auto email = email_of(request);
        if (!email) return reply(response, 401, {{"error", "signed_out"}}), true;
        if (method == "GET") {
            reply(response, 200, {{"email", *email}, {"name", "Test User"}, {"newsletter", false}});
        } else if (method == "PATCH") {
            reply(response, 204);
        } else {
            // Any method but GET and PATCH ends the session, on either path. The 7 is the length
            // of "Bearer ", which email_of has already found at the start of the header; other
            // sessions of the account stay.
            sessions_.erase(request.get_header_value("Authorization").substr(7));
            reply(response, 204);
        }
    } else if (method == "GET" && path == "/v1/news") {
        const json item = {{"id", 1},
                           {"title", "Hello"},
                           {"body", "The news of the fake service."},
                           {"published_at", "2026-01-02T03:04:05Z"}};
        reply(response, 200, json{{"items", json::array({item})}});
    } else if (method == "GET" && path == "/v1/packs") {
        if (!email_of(request)) return reply(response, 401), true;
        // An empty key means that serve_packs has not stored a configuration yet.
        if (secret_key_.empty()) return reply(response, 404), true;
        const int delay = packs_.value("list_delay_ms", 0);
        // Built before the lock is released, so a configuration that arrives during the delay does
        // not alter this answer.
        const std::string list = signed_list();
        // Sleeping with the mutex held would stall every other request that needs the state for
        // the whole delay.
        guard.unlock();
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        reply(response, 200, {{"list", list}});
    } else if (method == "GET" && path.rfind("/v1/packs/", 0) == 0) {
        if (!email_of(request)) return reply(response, 401), true;
        // A local copy that must outlive `found`, which points into it.
        const json packs = packs_.value("packs", json::object());
        // "/v1/packs/" has 10 characters, so "/v1/packs/abc" looks up the key "abc".
        const auto found = packs.find(path.substr(10));
        if (found == packs.end()) return reply(response, 404), true;
        response.status = 200;
        response.set_content(orvane::plugin::testing::readText(found->value("file", "")),
                             "application/octet-stream");
    } else {
        // The response is untouched here, so the caller is free to fill it in.
        return false;
    }
    return true;
}

}  // namespace orvane_studio::fake_service

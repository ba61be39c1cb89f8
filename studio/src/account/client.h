// The studio's calls to its online service. Each call runs curl once (an
// upload once per 25 files), blocks until it ends, and keeps nothing between
// calls. Failures come back as short codes: "offline", "signed_out",
// "forbidden", "quota", "missing", "server".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "studio/src/account/curl_config.h"
#include "studio/src/account/reply.h"
#include "studio/src/account/secret_store.h"
#include "studio/src/account/tool_run.h"

namespace orvane_studio::account {

// What a call uses from outside; tests name another tool, a small output cap
// or an in-memory keychain.
struct CallSetup {
    std::filesystem::path curl = "/usr/bin/curl";
    std::size_t max_output = max_tool_output;
    SecretStore* secrets = nullptr;  // null: the system's keychain
};

// The keychain a call uses: the setup's, else the system's, opened for the
// length of the call.
class Keychain {
public:
    explicit Keychain(const CallSetup& setup);
    SecretStore* operator->() const { return store_; }

private:
    std::unique_ptr<SecretStore> system_;
    SecretStore* store_;
};

// $ORVANE_API when it is set and valid UTF-8 (the empty text included), else
// the built-in address of the service.
std::string api_base();

// Where calls to `base` may go: an "https://" address, or an "http://" one
// whose host is a loopback address (127.0.0.0/8, [::1], localhost). None for
// anything else, so that the token never travels in clear.
std::optional<Endpoint> endpoint_for(const std::string& base);

// The sign-in token; none when the entry is missing, empty or the keychain
// fails.
std::optional<std::string> token(const CallSetup& setup = {});

// One JSON call; none when no answer was obtained (offline).
std::optional<Reply> request_within(const std::string& method, const std::string& path,
                                    const std::optional<nlohmann::json>& body,
                                    const std::optional<std::string>& bearer,
                                    std::uint32_t timeout_seconds, const CallSetup& setup = {});

// (API path, local file) pairs.
using UploadItems = std::vector<std::pair<std::string, std::string>>;

// PUTs the files, 25 to a run; `progress` gets the index of each file the
// service accepted. An empty text on success, else the error code.
std::string upload(const UploadItems& items, const std::function<void(std::size_t)>& progress,
                   const CallSetup& setup = {});

// GETs `path` into `file`. An empty text on success, else the error code; on
// failure the file is removed.
std::string download(const std::string& path, const std::filesystem::path& file,
                     const CallSetup& setup = {});

}  // namespace orvane_studio::account

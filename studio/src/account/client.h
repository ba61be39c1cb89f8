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

// The most a JSON call's answer may hold: what the call can legitimately
// receive. A longer answer is not read: the call answers (answer_too_long,
// null), which every caller words as "server".
inline constexpr std::size_t small_answer_cap = std::size_t{1} << 20;  // account, news, packs
inline constexpr std::size_t job_answer_cap = std::size_t{32} << 20;   // build jobs, inline files
inline constexpr std::uint16_t answer_too_long = 502;

// The largest file one download may write: a module pack or a shell
// executable is never more than a few hundred MiB.
inline constexpr std::uint64_t max_download_size = std::uint64_t{512} << 20;

// What a call uses from outside; tests name another tool, a smaller cap on
// answers or downloads, or an in-memory keychain.
struct CallSetup {
    std::filesystem::path curl = "/usr/bin/curl";
    std::size_t max_output = max_tool_output;  // lowers every call's own cap
    std::uint64_t max_download = max_download_size;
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

// One JSON call; none when no answer was obtained (offline). An answer body
// longer than `answer_cap` gives (answer_too_long, null).
std::optional<Reply> request_within(const std::string& method, const std::string& path,
                                    const std::optional<nlohmann::json>& body,
                                    const std::optional<std::string>& bearer,
                                    std::uint32_t timeout_seconds, const CallSetup& setup = {},
                                    std::size_t answer_cap = small_answer_cap);

// (API path, local file) pairs.
using UploadItems = std::vector<std::pair<std::string, std::string>>;

// PUTs the files, 25 to a run; `progress` gets the index of each file the
// service accepted. An empty text on success, else the error code.
std::string upload(const UploadItems& items, const std::function<void(std::size_t)>& progress,
                   const CallSetup& setup = {});

// What a download gives: the error code (empty on success), and the SHA-256
// (lower-case hexadecimal) and size of the bytes written.
struct Downloaded {
    std::string error;
    std::string sha256;
    std::uint64_t size = 0;
};

// GETs `path` into `file` (created or replaced, never through a link),
// hashing the bytes as they are written. A body longer than
// setup.max_download is "server". On failure the file is removed; when the
// transfer never started it is not touched.
Downloaded download(const std::string& path, const std::filesystem::path& file,
                    const CallSetup& setup = {});

}  // namespace orvane_studio::account

// The signed pack list: asked for, verified, kept, and proven against.
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "studio/src/account/service_json.h"
#include "studio/src/account/sha256.h"
#include "studio/src/fonts/cache.h"
#include "studio/src/packs/packs.h"

namespace orvane_studio::packs {
namespace {

using Json = nlohmann::json;
template <typename T>
using Result = library::Result<T>;

constexpr const char* not_signed = "the list of packs is not signed by Orvane";
constexpr const char* other_version = "the list of packs is for another version";

// Where the last verified list for a platform and ABI is kept.
std::filesystem::path kept_list_file(const std::filesystem::path& folder,
                                     const std::string& platform, const std::string& abi) {
    // For example platform "mac" and ABI "12ab" give "mac-12ab.list", so lists for several
    // platforms lie side by side.
    return folder / (platform + "-" + abi + ".list");
}

// The "packs" object of a signed list text for `platform` and `abi`.
Result<Json> verified(const std::string& text, const std::string& platform, const std::string& abi,
                      const Setup& setup) {
    // The signature comes first: nothing in the text is parsed until the key has vouched for it.
    const auto payload = account::signed_payload(text, setup.public_key);
    if (!payload) return Result<Json>::failed(not_signed);
    Json list = account::parse_answer(*payload);
    if (list.is_null()) return Result<Json>::failed(not_signed);
    // Gives null for a missing field or a list that is no object. Checking with contains first
    // matters, because operator[] on a non-const object would insert the key.
    const auto field = [&](const char* key) {
        return list.is_object() && list.contains(key) ? list[key] : Json();
    };
    // Both values come from the signed payload, so a genuine list for another platform or ABI is
    // turned down here. A missing field is null, which equals no string, and ends the same way.
    if (field("platform") != platform || field("abi") != abi)
        return Result<Json>::failed(other_version);
    // A list without "packs" still counts as verified; listed_in then reports each key as not
    // available.
    return field("packs");
}

// A missing key, an entry that is no object and a checksum that is no string all give the same
// "not available" text.
Result<std::string> listed_in(const Json& packs, const std::string& key) {
    if (packs.is_object() && packs.contains(key)) {
        const Json& entry = packs[key];
        if (entry.is_object() && entry.contains("sha256") && entry["sha256"].is_string())
            return entry["sha256"].get<std::string>();
    }
    return Result<std::string>::failed("the " + key +
                                       " pack is not available for this version of Studio yet");
}

// A file that cannot be opened reads as empty text rather than as an error.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps a verified list text unless the same text is kept already; a
// failure only means that no later proof can use it.
void keep(const std::string& text, const std::string& platform, const std::string& abi) {
    const folders::Folder folder = dir();
    if (!folder.ok()) return;
    const auto file = kept_list_file(folder.path, platform, abi);
    // Each proof or download asks for the list anew, so one apply may pass here once per pack;
    // comparing first spares rewriting an unchanged file.
    if (read_text(file) != text) fonts::write_atomic(file, text);
}

// The service's list, verified and kept.
Result<Json> online_list(const std::string& platform, const std::string& abi, const Setup& setup) {
    // Without a token no request is sent at all.
    const auto bearer = account::token(setup.call);
    if (!bearer) return Result<Json>::failed("signed_out");
    const auto reply =
        account::request_within("GET", "/v1/packs?platform=" + platform + "&abi=" + abi,
                                std::nullopt, bearer, list_timeout, setup.call);
    // No reply at all is "offline", while a reply with any status but 200 is "server"; callers
    // pass these codes on as they are.
    if (!reply) return Result<Json>::failed("offline");
    if (reply->status != 200) return Result<Json>::failed("server");
    const Json& body = reply->body;
    if (!body.is_object() || !body.contains("list") || !body["list"].is_string())
        return Result<Json>::failed(not_signed);
    const std::string text = body["list"];
    auto packs = verified(text, platform, abi, setup);
    // Only a verified list replaces the kept one, so a bad answer cannot destroy what offline
    // proofs rely on. It is kept whole, whichever key was asked for.
    if (packs.ok()) keep(text, platform, abi);
    return packs;
}

}  // namespace

folders::Folder dir() {
    if (auto data = folders::data_dir()) return {*data / "Orvane" / "Packs", {}};
    return {{},
            "module packs need a folder of their own, and neither XDG_DATA_HOME nor HOME names "
            "one"};
}

std::filesystem::path pack_file(const std::filesystem::path& folder, const Pack& pack,
                                const std::string& abi) {
    return folder / (std::string(pack.stem) + "-" + abi + std::string(own_extension));
}

Result<std::string> listed_sha256(const std::string& key, const std::string& platform,
                                  const std::string& abi, const Setup& setup) {
    const auto packs = online_list(platform, abi, setup);
    if (!packs.ok()) return Result<std::string>::failed(packs.error());
    return listed_in(packs.value(), key);
}

// Asks the service first and turns to the kept list on any error. Only the service's list can make
// a file stale; a mismatch with the kept list ends as unproven, so apply neither downloads nor
// loads.
FileProof prove(const std::string& key, const std::string& platform, const std::string& abi,
                const std::filesystem::path& file, const Setup& setup) {
    const auto online = listed_sha256(key, platform, abi, setup);
    // An unreadable file has no checksum, which never equals the listed one, so it comes out stale
    // and is fetched again.
    if (online.ok())
        return {account::sha256_file(file) == online.value() ? Proof::proven : Proof::stale, {}};
    const folders::Folder folder = dir();
    if (folder.ok()) {
        // The kept text goes through the same checks as a fresh one, so an edited file or one
        // signed with another key proves nothing.
        const auto kept =
            verified(read_text(kept_list_file(folder.path, platform, abi)), platform, abi, setup);
        if (kept.ok()) {
            const auto listed = listed_in(kept.value(), key);
            if (listed.ok() && account::sha256_file(file) == listed.value())
                return {Proof::proven, {}};
        }
    }
    // The service's error is reported, not the reason the kept list failed, since that is what
    // stopped a fresh proof.
    return {Proof::unproven, online.error()};
}

}  // namespace orvane_studio::packs

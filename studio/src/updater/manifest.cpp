/*
 * Turns the endpoint's JSON answer into a Release, or throws an Error whose text starts with
 * "update check: ". The version is settled first, so a manifest without a usable one is refused
 * before its package is looked at. The package is then sought in the platform's own entry and,
 * failing that, at the top level.
 */
#include "studio/src/updater/manifest.h"

#include <nlohmann/json.hpp>

#include "studio/src/updater/error.h"

namespace orvane_studio::updater {
namespace {

using Json = nlohmann::json;

[[noreturn]] void fault(const std::string& what) { throw Error("update check: " + what); }

// The text at `key`, none when it is missing or null; another type is a fault.
std::optional<std::string> optional_text(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) fault(std::string("the manifest's \"") + key + "\" is not a text");
    return found->get<std::string>();
}

// {url, signature} of `object`, when both are there as texts.
bool package_of(const Json& object, Release& release) {
    if (!object.is_object()) return false;
    const auto url = optional_text(object, "url");
    const auto signature = optional_text(object, "signature");
    if (!url || !signature) return false;
    // Written only once both texts are there, so a failed try leaves `release` as it was for the
    // next one.
    release.url = *url;
    release.signature = *signature;
    return true;
}

}  // namespace

Release parse_manifest(std::string_view text, std::string_view platform) {
    // With exceptions turned off, malformed text gives a discarded value, which ends in this
    // file's own Error and not in a nlohmann exception.
    const Json manifest = Json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        fault("the manifest is not a JSON object");

    Release release;
    auto version = optional_text(manifest, "version");
    if (!version) version = optional_text(manifest, "name");
    if (!version) fault("the manifest has no version");
    const auto parsed = Version::parse(*version);
    if (!parsed) fault("the manifest's version \"" + *version + "\" is not a semantic version");
    release.version = *version;
    release.parsed = *parsed;
    release.notes = optional_text(manifest, "notes");
    release.pub_date = optional_text(manifest, "pub_date");

    const auto platforms = manifest.find("platforms");
    // An entry for this platform that lacks either text counts as not listed, so the top level is
    // tried next.
    const bool listed = platforms != manifest.end() && platforms->is_object() &&
                        platforms->contains(platform) &&
                        package_of((*platforms)[std::string(platform)], release);
    if (!listed && !package_of(manifest, release))
        fault("the manifest has no package for " + std::string(platform));
    return release;
}

}  // namespace orvane_studio::updater

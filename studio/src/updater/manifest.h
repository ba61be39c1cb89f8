// The update manifest that the endpoint answers: the offered version ("version",
// or "name"), optional "notes" and "pub_date", and the package's "url" and
// "signature", either under "platforms" for this system or at the top level.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "studio/src/updater/version.h"

namespace orvane_studio::updater {

struct Release {
    std::string version;
    Version parsed;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;
};

// The manifest text read for the system named `platform` ("linux-x86_64");
// throws updater::Error when it is not a manifest or offers nothing for it.
Release parse_manifest(std::string_view text, std::string_view platform);

}  // namespace orvane_studio::updater

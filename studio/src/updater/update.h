// One update that a check found: what the endpoint offers and where the
// package and its signature are.
#pragma once

#include <optional>
#include <string>

namespace orvane_studio::updater {

struct Update {
    std::string version;  // the offered version
    std::string current;  // the running version
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;        // where the package is downloaded
    std::string signature;  // base64 of the whole minisign signature file
};

}  // namespace orvane_studio::updater

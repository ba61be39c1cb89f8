// The check of each finished bundle's code signature.
#pragma once

#include <filesystem>

#include "studio/src/publish/types.h"

namespace orvane_studio::publish {

// Runs `tool` with "--verify", "--deep", "--strict" and the bundle: "damaged"
// when it exits unsuccessfully, the system's text when it cannot start.
BundleVerifier codesign_verifier(std::filesystem::path tool);

// Where Apple's signatures cannot be checked: the bundle folder must exist
// (each file was already checked by its hash and size), else "damaged".
BundleVerifier folder_verifier();

// The platform's check: /usr/bin/codesign on macOS, else folder_verifier.
BundleVerifier system_verifier();

}  // namespace orvane_studio::publish

// Lottie data is outside input, and a Lottie file can name further files (its image assets)
// and carry script (expressions) that a player may run. Before the vector layer sees Lottie
// data, the renderer confines the asset files to the project folder and strips every
// expression, so a received project can neither make the GUI read other files nor run code.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::gui {

// True when the data may be read as Lottie JSON by a loader that guesses the format: its first
// byte after white space is '{'.
bool looksLikeJson(const std::vector<unsigned char>& data);

// The data as Lottie JSON text without expressions (every string-valued "x" key, which is the
// only place a Lottie file holds expressions), checked so that every external image asset
// ("u" + "p", not embedded data) names a file inside `projectDir`, against which the vector
// layer resolves it. Empty when the data is not a JSON object. An asset that leaves the
// folder, or is an absolute path, raises the project-file helper's ProjectError with `where`.
std::optional<std::string> guardedLottie(const std::vector<unsigned char>& data,
                                         const std::string& projectDir, const std::string& where);

}  // namespace orvane::gui

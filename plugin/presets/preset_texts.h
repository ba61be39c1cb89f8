// The 13 texts of the plug-in's preset menus and dialogs, in English,
// Italian, French, German and Spanish. "%s" marks where a preset name goes.
#pragma once

#include <array>
#include <string>

namespace orvane::plugin {

using PresetTexts = std::array<const char*, 13>;

// The table of a two-letter language code: exactly "it", "fr", "de" or "es",
// else English.
const PresetTexts& presetTextsFor(const std::string& language);

// The table of the user's language, asked of the platform once per process.
const PresetTexts& texts();

// `format` with its first "%s" replaced by `name`; nothing else is formatted.
std::string withName(const std::string& format, const std::string& name);

}  // namespace orvane::plugin

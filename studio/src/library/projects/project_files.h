// Reading and saving the files of a project: the text of project.json, a strict
// JSON reader, the pretty form in which the studio writes a project, and a save
// that never leaves a half-written file.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "studio/src/library/result.h"

namespace orvane_studio::library {

using Json = nlohmann::json;

// The whole content of a regular file of at most 1 GiB, or the error text
// (as read_text gives them, but for the UTF-8 check).
Result<std::string> read_bytes(const std::filesystem::path& file);

// Writes the whole file, replacing what is there, in place: for a name that is
// free, or a file that may be replaced; a symbolic link there is refused,
// never written through. A failure answers the system's text and can leave
// the file partly written.
Failure write_file(const std::filesystem::path& file, std::string_view bytes);

// The whole text of a file. Errors: the system's text ("No such file or
// directory (os error 2)", "Is a directory (os error 21)"), "not a regular
// file" for a pipe, socket or device, "the file is larger than 1 GiB", or
// "the file is not UTF-8 text" for content that is not well-formed UTF-8.
Result<std::string> read_text(const std::filesystem::path& file);

// The text of the project folder's project.json, as read_text gives it.
Result<std::string> read_project(const std::filesystem::path& dir);

// Strict JSON: no comments, no trailing commas, nothing but white space after
// the value. The error is the parser's message, with line and column.
Result<Json> parse_strict_json(std::string_view text);

// The string `key` of the project's "product" object, or `fallback` when the
// project has no such object or the value is not a string.
std::string product_string(const Json& project, const char* key, const char* fallback);

// The file read whole and parsed with parse_strict_json; text that is not
// UTF-8 fails as a parse error.
Result<Json> read_json(const std::filesystem::path& file);

// The pretty form of a project: two spaces of indentation per level, one member
// or element per line, keys in ascending byte order (the value's objects keep
// them sorted), no line feed after the last character. The error is the JSON
// writer's text.
Result<std::string> pretty_json(const Json& value);

// Saves `bytes` as `target` in one step through replace_file: the temporary
// file is the target's name with its extension replaced by "tmp"
// (project.json: project.tmp), made afresh without following links. A failed
// step answers the system's text; the target keeps its previous content.
Failure write_atomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace orvane_studio::library

// What a build service's answer may name: each of these ends up in a path on
// this machine or in a request address.
#pragma once

#include <string_view>

namespace orvane_studio::publish {

// A relative path of plain names: not empty, not absolute, no "." or ".."
// component, no NUL byte ("a//b" and "a/" are plain).
bool is_plain_path(std::string_view path);

// A pack ABI tag: 1 to 64 of A-Z a-z 0-9 . _ - and no "..".
bool is_abi_tag(std::string_view abi);

// A job id: 1 to 128 of A-Z a-z 0-9 _ -.
bool is_job_id(std::string_view id);

// 64 hexadecimal digits, either case.
bool is_sha256_text(std::string_view text);

}  // namespace orvane_studio::publish

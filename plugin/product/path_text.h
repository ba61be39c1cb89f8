// Paths as the shell hands them around: UTF-8 text with "/" between folders
// (Windows takes either separator; UTF-16 is made only at system calls). A
// path in the long form "\\?\..." keeps its backslashes: that form takes
// no other separator. Where "/" is the only separator a backslash is part of
// a name and stays.
#pragma once

#include <filesystem>
#include <string>

#include "engine/project/file_read.h"

namespace orvane::plugin {

inline std::string pathText(const std::filesystem::path& path) {
    std::string text = utf8FromPath(path);
    if constexpr (std::filesystem::path::preferred_separator == '\\') {
        if (text.rfind("\\\\?\\", 0) == 0) return text;
        for (char& c : text) {
            if (c == '\\') c = '/';
        }
    }
    return text;
}

}  // namespace orvane::plugin

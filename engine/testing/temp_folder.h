// A fresh folder under the system's temporary folder for tests that need real
// files; removed with everything in it when the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path, without a trailing separator.
    const std::string& path() const { return path_; }

    // path() + "/" + name.
    std::string file(const std::string& name) const;

    // Writes `bytes` to `name` (relative, parent folders made as needed) and
    // returns the file's path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::string path_;
};

}  // namespace orvane::testing

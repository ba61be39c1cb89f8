// A Trash for tests: records every path it is asked to move and answers a
// given error text, or success; moves nothing.
#pragma once

#include <filesystem>
#include <vector>

#include "studio/src/library/projects/trash.h"

namespace orvane_studio::library::testing {

class RecordingTrash final : public Trash {
public:
    Failure move_to_trash(const std::filesystem::path& path) override {
        moved.push_back(path);
        return answer;
    }

    std::vector<std::filesystem::path> moved;
    Failure answer;  // what every call answers
};

}  // namespace orvane_studio::library::testing

#include "studio/src/folders/system_error.h"

#include <cstring>

namespace orvane_studio {

std::string system_error_text(int number) {
    return std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")";
}

std::string system_error_text(const std::error_code& error) {
    // The file functions report errno values in the generic or system category.
    return system_error_text(error.value());
}

}  // namespace orvane_studio

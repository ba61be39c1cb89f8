// The updater's failures: a short sentence that names the step ("update
// download: ..."), which the update commands answer as their error text.
#pragma once

#include <stdexcept>
#include <string>

namespace orvane_studio::updater {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace orvane_studio::updater

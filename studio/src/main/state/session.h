// The open project as DAW follow compares it, and its reading from a project
// text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_studio {

struct Session {
    std::string product_id;              // "product"."id" when it is text, else empty
    std::vector<std::string> param_ids;  // the text ids of "parameters", in file order
    std::vector<double> last_values;     // per id, at the last comparison; empty after set_session
};

// The session of a project text, with no last values; none when the text is
// not JSON. A key written twice counts with its last value, as in a parsed
// document. Reads the text in one pass without building a document.
std::optional<Session> session_of(std::string_view json);

}  // namespace orvane_studio

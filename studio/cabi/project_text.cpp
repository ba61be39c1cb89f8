#include "studio/cabi/project_text.h"

#include <stdexcept>
#include <string>

namespace orvane_studio::cabi {

orvane::Project project_from_text(const char* json, const char* folder) {
    orvane::Json document;
    try {
        document = orvane::parseJsonText(json, false);
    } catch (const orvane::JsonTextError& e) {
        throw std::runtime_error(std::string("project.json is not valid JSON: ") + e.what());
    }
    return orvane::Project::fromJson(document, folder ? folder : "");
}

}  // namespace orvane_studio::cabi

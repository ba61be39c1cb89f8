// The environment of one test case of the user folders: HOME, the XDG folder
// variables and TMPDIR are unset, then the given ones set; everything is put
// back when the object goes.
#pragma once

#include <map>
#include <string>

#include "plugin/testing/scoped_env.h"

namespace orvane_studio::testing {

class FolderEnv {
public:
    explicit FolderEnv(const std::map<std::string, std::string>& values = {}) {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_CONFIG_HOME", "TMPDIR"})
            env_.set(name, nullptr);
        for (const auto& [name, value] : values) env_.set(name, value.c_str());
    }

    // Sets (or with null unsets) one more variable.
    void set(const std::string& name, const char* value) { env_.set(name, value); }

private:
    orvane::plugin::testing::ScopedEnv env_;
};

}  // namespace orvane_studio::testing

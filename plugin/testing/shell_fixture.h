// A fake user and fresh copies of the built shell for tests that load it
// through the test host: HOME and the XDG folders point into a temporary
// folder, and every shell file made here is a new file, so that each load
// starts a library instance of its own with no product yet.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/temp_folder.h"
#include "plugin/product/payload.h"
#include "plugin/testing/recorder_project.h"
#include "plugin/testing/scoped_env.h"

namespace orvane::plugin::testing {

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture();

    // A single-file .clap: the built shell with these files appended.
    std::string makeClap(const std::vector<PayloadEntry>& files);
    // The same with one project.json.
    std::string makeClap(const std::string& projectJson);
    // The same with every file of a project folder, as a project copy takes them.
    std::string makeClapOf(const std::string& folder);
    // A copy of a .clap made by the build (examples/<name>).
    std::string exampleClap(const std::string& name);
    // A copy of the bare shell, without a project.
    std::string bareShell();

    std::string home() const { return temp_.path() + "/home"; }
    std::string dataDir() const { return home() + "/.local/share/Orvane"; }
    std::string logText() const;
    // Installs the run-recording test pack in the user's packs folder and
    // returns its path there.
    std::string installRunRecorder();

private:
    std::string freshPath(const std::string& suffix);
    orvane::testing::TempFolder temp_;
    ScopedEnv env_;
    int files_ = 0;
};

}  // namespace orvane::plugin::testing

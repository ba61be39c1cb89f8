#include "plugin/testing/shell_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugin/payload/payload_format.h"
#include "plugin/testing/file_text.h"

#if defined(ORVANE_SANITIZED)
// These tests load and unload the shell and test packs many times while their
// threads run. At exit the leak checker walks every thread's dynamic TLS, and on
// this glibc it then reads the slots of libraries already unloaded and crashes
// ("Tracer caught signal 11"). Thread-local storage is therefore not taken as a
// root of reachable memory here; leaks are still checked everywhere else.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
#endif

namespace orvane::plugin::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                      "XDG_CONFIG_HOME"};

}  // namespace

ShellFixture::ShellFixture() {
    for (const char* name : kVariables) env_.set(name, nullptr);
    fs::create_directories(home());
    env_.set("HOME", home().c_str());
}

std::string ShellFixture::freshPath(const std::string& suffix) {
    const std::string folder = temp_.path() + "/plugins";
    fs::create_directories(folder);
    return folder + "/shell" + std::to_string(++files_) + suffix;
}

std::string ShellFixture::makeClap(const std::vector<PayloadEntry>& files) {
    const std::string path = freshPath(".clap");
    std::ofstream(path, std::ios::binary) << readText(ORVANE_SHELL_LIBRARY) << encodePayload(files);
    return path;
}

std::string ShellFixture::makeClap(const std::string& projectJson) {
    return makeClap(std::vector<PayloadEntry>{{"project.json", projectJson}});
}

std::string ShellFixture::makeClapOf(const std::string& folder) {
    std::error_code error;
    fs::path failedAt;
    std::vector<PayloadEntry> files;
    for (PayloadFile& file : payloadFiles(folder, leftOutOfProjectCopy, error, failedAt))
        files.push_back({std::move(file.name), readText(file.path)});
    EXPECT_FALSE(error) << failedAt << ": " << error.message();
    return makeClap(files);
}

std::string ShellFixture::exampleClap(const std::string& name) {
    const std::string path = freshPath("-" + name + ".clap");
    fs::copy_file(std::string(ORVANE_CLAP_DIR) + "/" + name + ".clap", path);
    return path;
}

std::string ShellFixture::bareShell() {
    const std::string path = freshPath(".so");
    fs::copy_file(ORVANE_SHELL_LIBRARY, path);
    return path;
}

std::string ShellFixture::logText() const { return readText(dataDir() + "/Logs/plugin.log"); }

std::string ShellFixture::installRunRecorder() {
    const std::string folder = dataDir() + "/Packs";
    fs::create_directories(folder);
    const std::string path = folder + "/run-recorder.so";
    fs::copy_file(ORVANE_TEST_PACK_RUNS, path, fs::copy_options::overwrite_existing);
    return path;
}

}  // namespace orvane::plugin::testing

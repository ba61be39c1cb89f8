// The shell's front door: the exported CLAP entry, the one product per
// process that its init builds from the project beside the shell, and the
// factory that offers that product as the only plug-in.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/packs/packs.h"
#include "engine/project/file_read.h"
#include "plugin/clap/clap_abi.h"
#include "plugin/object/plugin.h"
#include "plugin/product/folders.h"
#include "plugin/product/log.h"
#include "plugin/product/product.h"

namespace orvane::plugin {
namespace {

// Set by the first successful init and kept until the process ends, so that
// descriptors and projects stay valid for every instance.
std::unique_ptr<Product> gProduct;
std::mutex gEntryMutex;
int gInitCount = 0;

#ifdef _WIN32
constexpr const char* kPackExtension = ".dll";
#else
constexpr const char* kPackExtension = ".so";
#endif

// Loads every pack library in `folder`, in name order; a failure is logged
// and the next one tried.
void loadPacksIn(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> libraries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == kPackExtension && it->is_regular_file(ec))
            libraries.push_back(it->path());
    }
    std::sort(libraries.begin(), libraries.end());
    for (const fs::path& library : libraries) {
        const std::string error = loadPack(utf8FromPath(library));
        if (!error.empty()) logLine(error);
    }
}

// The packs that came with the plug-in file (the "packs" folder of its own
// project copy: the bundle's Resources or the unpacked payload), then those in
// the user's own "Packs" folder. Never from a live-linked folder nor from a
// path that a project names.
void loadPacks(const std::string& bundledProject) {
    loadPacksIn(pathFromUtf8(bundledProject) / "packs");
    const std::string data = userDataDir();
    if (!data.empty()) loadPacksIn(pathFromUtf8(data) / "Packs");
}

bool buildProduct() {
    const std::string folder = bundledProjectDir();
    Project project;
    try {
        project = Project::load(folder);
    } catch (const std::exception& e) {
        logLine("no valid project in " + folder + ": " + e.what());
        return false;
    }
    loadPacks(folder);
    gProduct = makeProduct(std::move(project), &findModuleType);
    return true;
}

std::uint32_t getPluginCount(const ClapPluginFactory*) { return gProduct ? 1 : 0; }

const ClapPluginDescriptor* getPluginDescriptor(const ClapPluginFactory*, std::uint32_t index) {
    return gProduct && index == 0 ? &gProduct->descriptor : nullptr;
}

const ClapPlugin* createPlugin(const ClapPluginFactory*, const ClapHost* host, const char* id) {
    if (!gProduct || !id || gProduct->id != id) return nullptr;
    try {
        return (new Plugin(*gProduct, host))->clapPlugin();
    } catch (const std::exception& e) {
        logLine(std::string("cannot create the plug-in: ") + e.what());
        return nullptr;
    }
}

constexpr ClapPluginFactory gFactory{&getPluginCount, &getPluginDescriptor, &createPlugin};

}  // namespace
}  // namespace orvane::plugin

extern "C" {

static bool orvane_entry_init(const char*) {
    using namespace orvane::plugin;
    try {
        std::lock_guard<std::mutex> lock(gEntryMutex);
        if (!gProduct && !buildProduct()) return false;
        ++gInitCount;
        return true;
    } catch (const std::exception& e) {
        logLine(std::string("init: ") + e.what());
        return false;
    }
}

// The product stays until the process ends; a later init finds it at once.
static void orvane_entry_deinit() {
    using namespace orvane::plugin;
    std::lock_guard<std::mutex> lock(gEntryMutex);
    if (gInitCount > 0) --gInitCount;
}

static const void* orvane_entry_get_factory(const char* id) {
    using namespace orvane::plugin;
    return id && std::strcmp(id, clap_id::kPluginFactory) == 0 ? &gFactory : nullptr;
}

#ifdef _WIN32
#define ORVANE_CLAP_EXPORT __declspec(dllexport)
#else
#define ORVANE_CLAP_EXPORT __attribute__((visibility("default")))
#endif

ORVANE_CLAP_EXPORT extern const orvane::plugin::ClapPluginEntry clap_entry;
const orvane::plugin::ClapPluginEntry clap_entry = {orvane::plugin::kClapVersion,
                                                    &orvane_entry_init, &orvane_entry_deinit,
                                                    &orvane_entry_get_factory};

}  // extern "C"

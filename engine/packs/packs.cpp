// The pack loader and the process-wide registry of pack modules and services.
#include "engine/packs/packs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/packs/pack_library.h"

namespace orvane {
namespace {

// Loads pack libraries into one process-wide registry and answers lookups from it. `loadPack`
// checks the manifest before it calls `init` and records the entries, all under the lock that the
// lookups also take. A service is found only after its pack has loaded, while a factory from
// `packCreate` may be made earlier, as it looks its type up at each call.
constexpr const char* kAbi = "898378978c23a3cc";

constexpr PackHost kHost = {kAbi, nullptr, &hostService};

// Guards everything a pack registers. Recursive, so that a pack whose `init`
// looks a service up (while `loadPack` holds the lock) does not deadlock.
struct Registry {
    std::recursive_mutex mutex;
    std::map<std::string, Module* (*)()> modules;
    std::map<std::string, void*> services;
    std::vector<std::string> names;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// The first `count` entries of a pack's list; none for a null list or a count below 1.
template <typename Entry>
std::pair<const Entry*, const Entry*> entries(const Entry* list, std::int32_t count) {
    if (!list || count < 1) return {list, list};
    return {list, list + count};
}

}  // namespace

const char* packAbi() { return kAbi; }

std::string loadPack(const std::string& path) {
    PackManifestFunction manifestFunction = nullptr;
    if (std::string error = detail::openPackLibrary(path, manifestFunction); !error.empty())
        return error;
    const PackManifest* manifest = manifestFunction ? manifestFunction() : nullptr;
    if (!manifest || !manifest->abi || !manifest->name) return path + " is not a Orvane pack";
    // Compared before `init` or the lists are touched, because their layout is only agreed for an
    // equal tag.
    if (std::strcmp(manifest->abi, kAbi) != 0)
        return std::string("the ") + manifest->name +
               " pack was built for another version of Orvane";

    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A second pack of the same name counts as success, but its `init` is not called and its
    // entries are ignored.
    if (std::find(r.names.begin(), r.names.end(), manifest->name) != r.names.end()) return {};
    // Runs before the pack's own entries are stored, so a lookup from `init` finds services of
    // packs loaded earlier, not its own.
    if (manifest->init) manifest->init(&kHost);
    auto [firstModule, endModule] = entries(manifest->modules, manifest->moduleCount);
    for (const PackModuleEntry* e = firstModule; e != endModule; ++e)
        if (e->name) r.modules[e->name] = e->create;
    auto [firstService, endService] = entries(manifest->services, manifest->serviceCount);
    for (const PackServiceEntry* e = firstService; e != endService; ++e)
        if (e->name) r.services[e->name] = e->service;
    r.names.emplace_back(manifest->name);
    return {};
}

std::vector<std::string> loadedPacks() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.names;
}

void* findService(const char* name) {
    if (!name) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.services.find(name);
    return it == r.services.end() ? nullptr : it->second;
}

void* hostService(const char* name) { return findService(name); }

std::function<std::unique_ptr<Module>()> packCreate(const std::string& typeName) {
    // The name is captured by value, as the factory may outlive the caller's string.
    return [typeName]() -> std::unique_ptr<Module> {
        Module* (*create)() = nullptr;
        {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            auto it = r.modules.find(typeName);
            if (it != r.modules.end()) create = it->second;
        }
        // Called after the lock is released, so building a module does not hold up other threads'
        // lookups. An unknown type, a null `create` and a null result all end in the placeholder.
        if (create)
            if (Module* module = create()) return std::unique_ptr<Module>(module);
        return makeUnavailable();
    };
}

}  // namespace orvane

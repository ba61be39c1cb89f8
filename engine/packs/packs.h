// Module packs: libraries loaded at run time that provide module processing and
// named services, and the process-wide registry of what they provide.
//
// The records below are shared with pack libraries field by field (64-bit
// platforms only); their sizes and offsets never change within one `packAbi()`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/module.h"

namespace orvane {

// The table the host hands to a pack's `init`.
struct PackHost {
    const char* abi;                     // the host's version tag, `packAbi()`
    const void* reserved;                // always null
    void* (*service)(const char* name);  // `hostService`
};

// One module type that a pack processes; `create` returns a module the caller owns.
struct PackModuleEntry {
    const char* name;
    Module* (*create)();
};

// One named service; its interface is agreed between the pack and its callers.
struct PackServiceEntry {
    const char* name;
    void* service;
};

// What a pack's `orvane_pack_manifest` returns; valid while the library is loaded.
struct PackManifest {
    const char* abi;
    const char* name;
    void (*init)(const PackHost* host);
    std::int32_t moduleCount;  // 0 or less: none
    const PackModuleEntry* modules;
    std::int32_t serviceCount;  // 0 or less: none
    const PackServiceEntry* services;
};

// The C function every pack exports under the name "orvane_pack_manifest".
using PackManifestFunction = const PackManifest* (*)();

static_assert(sizeof(void*) == 8, "the pack interface is defined for 64-bit platforms");
static_assert(sizeof(PackHost) == 24 && offsetof(PackHost, abi) == 0 &&
              offsetof(PackHost, reserved) == 8 && offsetof(PackHost, service) == 16);
static_assert(sizeof(PackModuleEntry) == 16 && offsetof(PackModuleEntry, name) == 0 &&
              offsetof(PackModuleEntry, create) == 8);
static_assert(sizeof(PackServiceEntry) == 16 && offsetof(PackServiceEntry, name) == 0 &&
              offsetof(PackServiceEntry, service) == 8);
static_assert(sizeof(PackManifest) == 56 && offsetof(PackManifest, abi) == 0 &&
              offsetof(PackManifest, name) == 8 && offsetof(PackManifest, init) == 16 &&
              offsetof(PackManifest, moduleCount) == 24 && offsetof(PackManifest, modules) == 32 &&
              offsetof(PackManifest, serviceCount) == 40 && offsetof(PackManifest, services) == 48);

// The version tag of everything shared with packs (module interface, records above).
const char* packAbi();

// Loads the library at `path` and registers its pack. Returns an empty text on
// success (also when a pack of the same name is already loaded), else the message.
// A manifest whose `abi` or `name` is null is refused as not being a pack; a null
// `init` is not called; null entry lists and entries with a null name are skipped.
std::string loadPack(const std::string& path);

// Names of the loaded packs, in load order.
std::vector<std::string> loadedPacks();

// The service registered under exactly `name`, or null.
void* findService(const char* name);

// `findService` as offered to packs through `PackHost::service`.
void* hostService(const char* name);

// The factory of a pack-provided module type: at every call, the module of the
// pack that registered `typeName` last, or the pass-through placeholder.
std::function<std::unique_ptr<Module>()> packCreate(const std::string& typeName);

}  // namespace orvane

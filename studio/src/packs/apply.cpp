// Bringing the studio's packs up to date and loading the proven ones.
#include <algorithm>
#include <mutex>

#include "studio/src/engine/engine.h"
#include "studio/src/packs/packs.h"

namespace orvane_studio::packs {
namespace {

// Held for the whole of an apply, so that applies never overlap.
std::mutex BUSY;

// The pack files proven during this run, compared component by component;
// it only grows.
class Checked {
public:
    bool contains(const std::filesystem::path& path) {
        const std::lock_guard<std::mutex> guard(lock_);
        return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
    }
    void add(const std::filesystem::path& path) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (std::find(paths_.begin(), paths_.end(), path) == paths_.end()) paths_.push_back(path);
    }

private:
    std::mutex lock_;
    std::vector<std::filesystem::path> paths_;
};

Checked CHECKED;

// Loads a proven file; one the engine refuses is removed, so that the next
// apply fetches it again.
library::Failure load(const std::filesystem::path& file) {
    auto error = engine::load_pack(file);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return error;
}

// One entry of the table: none, or why it is not loaded.
library::Failure apply_one(const Pack& pack, const std::filesystem::path& folder,
                           const std::string& abi, const Setup& setup) {
    const std::string key(pack.key);
    const std::string platform(own_platform);
    const std::filesystem::path file = pack_file(folder, pack, abi);
    std::error_code error;
    if (std::filesystem::symlink_status(file, error).type() !=
            std::filesystem::file_type::not_found &&
        !error) {
        if (CHECKED.contains(file)) return load(file);
        const FileProof proof = prove(key, platform, abi, file, setup);
        if (proof.proof == Proof::proven) {
            CHECKED.add(file);
            return load(file);
        }
        if (proof.proof == Proof::unproven) return proof.error;
    }
    // Missing or stale: a fetched file was proven by the download itself; it
    // is proven once more by the next apply of the run.
    if (auto failed = fetch(key, platform, abi, file, setup)) return failed;
    return load(file);
}

}  // namespace

library::Failure apply(const Setup& setup) {
    const std::lock_guard<std::mutex> busy(BUSY);
    const folders::Folder folder = dir();
    if (!folder.ok()) return folder.error;
    const std::string abi = engine::pack_abi();
    library::Failure result;
    for (const Pack& pack : setup.table)
        if (auto failed = apply_one(pack, folder.path, abi, setup)) result = std::move(failed);
    return result;
}

}  // namespace orvane_studio::packs

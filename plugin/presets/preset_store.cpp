/*
 * Holds factory and user presets in separate lists and joins them into presets_, the list that
 * indices refer to. User presets come from files in the candidate folders, where an earlier folder
 * takes precedence over a later one. Saving and removing change the files first and then rescan
 * the folders, so the list follows what is on disk. An index or reference obtained before a rescan
 * or a factory change must be looked up again.
 */
#include "plugin/presets/preset_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/project/file_read.h"
#include "plugin/product/file_open.h"
#include "plugin/product/path_text.h"

namespace orvane::plugin {
namespace {

namespace fs = std::filesystem;

// Preset files are small; a larger file is refused before it is read whole.
constexpr std::uintmax_t kMaxPresetBytes = 16u << 20;

// Whole-buffer write then close; false with errno set on the first failure.
bool writeAndClose(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        // An interrupted call wrote nothing and is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved because close() may overwrite errno; EIO stands in when a write of zero bytes
            // left errno at 0. The descriptor is closed on each way out, so the caller must not
            // close it again.
            const int saved = errno ? errno : EIO;
            ::close(fd);
            errno = saved;
            return false;
        }
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
        data += n;
        left -= static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

// Whether a candidate folder can be made and written: the probe file is
// created and removed again. A symbolic link planted under the probe's name
// is removed, never followed.
bool canWriteIn(const fs::path& folder) {
    std::error_code ec;
    // Testing a folder also creates it, so userDir() can leave a new, empty folder behind.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return false;
    const fs::path probe = folder / ".orvane-write-test";
    int fd = openForWriting(probe, OpenMode::Truncate);
    if (fd < 0 && errno == ELOOP && fs::remove(probe, ec))
        fd = openForWriting(probe, OpenMode::Truncate);
    if (fd < 0) return false;
    ::close(fd);
    fs::remove(probe, ec);
    return true;
}

}  // namespace

// Turns a preset name into a file name: listed characters become '-', then leading dots and spaces
// and trailing spaces go. "..A/B: 1 " becomes "A-B- 1", and "..." becomes "Preset". The zero test
// is needed because strchr also finds the string's terminator.
std::string fileSafe(std::string name) {
    for (char& c : name)
        if (std::strchr("\"*/:<>?\\|", c) && c != '\0') c = '-';
    const size_t first = name.find_first_not_of(". ");
    name.erase(0, first == std::string::npos ? name.size() : first);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? "Preset" : name;
}

// Compares the part before the first dot, without trailing spaces and in upper case, so "con .txt"
// counts as CON. COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
bool isWindowsDeviceName(const std::string& fileName) {
    std::string stem = fileName.substr(0, fileName.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

void PresetStore::setFactory(const std::vector<PresetSpec>& specs) {
    factoryPresets_.clear();
    for (const PresetSpec& spec : specs)
        factoryPresets_.push_back(Preset{spec.name, spec.category, spec.values, false, ""});
    rebuild();
}

void PresetStore::rebuild() {
    presets_ = factoryPresets_;
    // A user preset's index is the number of factory presets plus its place among the user
    // presets.
    presets_.insert(presets_.end(), userPresets_.begin(), userPresets_.end());
}

void PresetStore::setUserDirs(std::vector<std::string> folders) {
    userDirs_ = std::move(folders);
    rescanUser();
}

void PresetStore::rescanUser() {
    userPresets_.clear();
    for (const std::string& text : userDirs_) {
        const fs::path folder = pathFromUtf8(text);
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        // The error_code forms end the loop on a failure instead of throwing, so a folder that
        // cannot be read further keeps the presets found so far.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& path = it->path();
            if (path.extension() != kPresetExtension) continue;
            // Only regular files: a pipe or device under a preset name must not block.
            std::error_code statusError;
            if (!fs::is_regular_file(path, statusError)) continue;
            try {
                Preset preset = readFile(pathText(path));
                // Names come from the file contents, so files with different file names can clash;
                // the first one read stays.
                const bool taken =
                    std::any_of(userPresets_.begin(), userPresets_.end(),
                                [&](const Preset& p) { return p.name == preset.name; });
                if (!taken) userPresets_.push_back(std::move(preset));
            } catch (const std::exception&) {
                // An unreadable file is left out of the list.
            }
        }
    }
    std::sort(userPresets_.begin(), userPresets_.end(),
              [](const Preset& a, const Preset& b) { return a.name < b.name; });
    rebuild();
}

std::string PresetStore::userDir() const {
    for (const std::string& folder : userDirs_)
        if (canWriteIn(pathFromUtf8(folder))) return folder;
    // With no writable candidate the last one is returned anyway, so saveUser() fails at opening
    // the file and can report its path. The result is empty only when there are no candidates.
    return userDirs_.empty() ? std::string() : userDirs_.back();
}

Preset PresetStore::readFile(const std::string& path) {
    // Only a regular file, checked on what was opened, and never more than the
    // cap: a pipe, a device or a folder under a preset's name fails at once.
    const std::vector<unsigned char> bytes = readRegularFile(path, kMaxPresetBytes);
    // Malformed JSON throws here, and a name or category that is not a string throws below;
    // rescanUser() and the controller's loadFrom() catch both.
    const Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
    if (!doc.is_object()) throw std::runtime_error(path + ": a preset file holds a JSON object");
    Preset preset;
    preset.name = doc.contains("name") ? doc.at("name").get<std::string>()
                                       : utf8FromPath(pathFromUtf8(path).stem());
    preset.category = doc.contains("category") ? doc.at("category").get<std::string>() : "";
    auto values = doc.find("values");
    // Entries that are not numbers are skipped, and a file without values gives an empty map, for
    // which the controller fills in parameter defaults.
    if (values != doc.end() && values->is_object())
        for (auto it = values->begin(); it != values->end(); ++it)
            if (it->is_number()) preset.values[it.key()] = it->get<double>();
    preset.user = true;
    preset.path = path;
    return preset;
}

int PresetStore::find(const std::string& name, bool user) const {
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].user == user && presets_[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string PresetStore::fileText(const std::string& name,
                                  const std::map<std::string, double>& values) {
    Json doc = Json::object();
    doc["name"] = name;
    doc["values"] = Json::object();
    for (const auto& [id, value] : values) doc["values"][id] = value;
    // Invalid UTF-8 is replaced instead of making dump() throw. A value that is not finite is
    // written as null, which readFile() skips.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace);
}

int PresetStore::saveUser(const std::string& name, const std::map<std::string, double>& values,
                          std::string& error) {
    const std::string folder = userDir();
    if (folder.empty()) {
        error = "no folder for presets";
        return -1;
    }
    const std::string safe = fileSafe(name);
    if (isWindowsDeviceName(safe)) {
        error = "\"" + name + "\" cannot be a preset name: Windows reserves it for a device";
        return -1;
    }
    const fs::path file = pathFromUtf8(folder) / pathFromUtf8(safe + kPresetExtension);
    // Writing beside the target keeps the rename within one folder, so an existing preset stays
    // whole until the new text is completely written.
    fs::path temp = file;
    temp += ".tmp";

    const int fd = openForWriting(temp, OpenMode::Truncate);
    if (fd < 0 || !writeAndClose(fd, fileText(name, values))) {
        error = "cannot write " + pathText(file) + " (" + std::strerror(errno) + ")";
        std::error_code ignored;
        // If opening failed, no temporary file was made here, so there is none to remove.
        if (fd >= 0) fs::remove(temp, ignored);
        return -1;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        // The message is taken first because the removal reuses ec.
        error = ec.message();
        fs::remove(temp, ec);
        return -1;
    }
    // Only now that the new file is in place: a listed copy of this name in
    // another candidate folder goes, so that the name exists once.
    const int old = find(name, true);
    if (old >= 0) {
        const fs::path oldPath = pathFromUtf8(presets_[static_cast<size_t>(old)].path);
        // equivalent() returns false on an error too, so the path comparison keeps the file just
        // written from being deleted.
        if (!fs::equivalent(oldPath.parent_path(), pathFromUtf8(folder), ec) && oldPath != file)
            fs::remove(oldPath, ec);
    }
    rescanUser();
    return find(name, true);
}

bool PresetStore::removeUser(int index) {
    if (index < 0 || static_cast<size_t>(index) >= presets_.size() ||
        !presets_[static_cast<size_t>(index)].user)
        return false;
    std::error_code ec;
    // The path must be used before the rescan, which replaces the list. A file that is already
    // gone sets no error and counts as removed.
    fs::remove(pathFromUtf8(presets_[static_cast<size_t>(index)].path), ec);
    rescanUser();
    return !ec;
}

}  // namespace orvane::plugin

// The presets of one plug-in instance: the factory presets of the loaded
// project followed by the user's preset files (".ovpreset"), addressed by
// their index in one combined list. Main thread only; no locks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/project/project.h"

namespace orvane::plugin {

struct Preset {
    std::string name;
    std::string category;                  // "" for none; never written
    std::map<std::string, double> values;  // by parameter id
    bool user = false;
    std::string path;  // the user preset's file; "" for a factory preset
};

inline constexpr const char* kPresetExtension = ".ovpreset";

class PresetStore {
public:
    // Replaces the factory presets with copies of the project's, in project order.
    void setFactory(const std::vector<PresetSpec>& specs);
    // presets() = factory presets followed by user presets.
    void rebuild();

    // The platform's user preset folders for a vendor and product (one
    // implementation per platform), then `rescanUser`. Nothing is created.
    void setUserDir(const std::string& vendor, const std::string& product);
    // Candidate folders, most preferred first, then `rescanUser`.
    void setUserDirs(std::vector<std::string> folders);
    const std::vector<std::string>& userDirs() const { return userDirs_; }

    // Reads the user presets of every candidate folder again: the first file
    // of each name wins, sorted by name (bytes compared unsigned).
    void rescanUser();

    // The folder the next save writes into: the first candidate that can be
    // created and written, else the last; "" when there are no candidates.
    // Creates that folder.
    std::string userDir() const;

    // Reads one preset file; throws (JSON errors, or std::runtime_error).
    static Preset readFile(const std::string& path);

    // Index of the first preset with exactly this name and kind; -1 when none.
    int find(const std::string& name, bool user) const;

    // Writes a user preset through a temporary file and a rename; returns its
    // new index, or -1 with `error` set (the store then is unchanged).
    int saveUser(const std::string& name, const std::map<std::string, double>& values,
                 std::string& error);

    // Deletes a user preset's file and rescans; false for an index that is
    // not a user preset (nothing changes) or a failed deletion.
    bool removeUser(int index);

    const std::vector<Preset>& presets() const { return presets_; }

    // The preset file text: {"name", "values"}, two-space indent, keys sorted.
    static std::string fileText(const std::string& name,
                                const std::map<std::string, double>& values);

private:
    std::vector<Preset> factoryPresets_;
    std::vector<Preset> userPresets_;
    std::vector<Preset> presets_;
    std::vector<std::string> userDirs_;
};

// The file-name-safe form of a preset or folder name: \ / : * ? " < > | become
// "-", leading dots and spaces and trailing spaces go, "" becomes "Preset".
std::string fileSafe(std::string name);

// True when `fileName` would name a device on Windows (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, in any case, with or without an extension).
bool isWindowsDeviceName(const std::string& fileName);

}  // namespace orvane::plugin

// What the install tests share: a temporary HOME, a project, fixture shell
// bundles (a small executable holding the marker) and recording scripts in
// place of codesign and killall.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/temp_folder.h"
#include "studio/src/export/install/install_target.h"
#include "studio/src/folders/testing/folder_env.h"

namespace orvane_studio::export_::testing {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file; log_lines relies
// on this when no tool has run yet.
inline std::string bytes_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces an existing file, which tests use to edit project.json. The stream is a temporary,
// closed at the end of its statement, so a script written here is complete before anyone runs it.
inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline unsigned mode_of(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The mask drops the file type bits: 0100755 for a regular file becomes 0755. A missing file
    // gives 0, as status starts zeroed.
    return status.st_mode & 07777;
}

// The project.json of a product.
inline std::string project_json(const std::string& id, const std::string& name,
                                const std::string& vendor = "Me",
                                const std::string& manufacturer = "OvUs") {
    // The arguments go into the JSON as they are, so they must not hold quotes or backslashes.
    return R"({"orvane":0,"product":{"id":")" + id + R"(","name":")" + name + R"(","vendor":")" +
           vendor + R"(","version":"1.0.0","au":{"manufacturer":")" + manufacturer +
           R"(","subtype":"Bass"}},"graph":{"nodes":[{"id":"in","type":"input"},)"
           R"({"id":"out","type":"output"}],"connections":[{"from":"in","to":"out"}]},)"
           R"("parameters":[]})";
}

// The executable bytes of a fixture shell: two markers among other bytes.
inline const std::string kShellBytes =
    "\x7fSHELL head qzqzqzqzqzqzqzqz middle qzqzqzqzqzqzqzqz tail";

class InstallHome {
public:
    InstallHome() {
        // Appends one line per call: the tool's name, then each argument after a space. Nothing is
        // signed, so tests compare the exact command line.
        write_script("codesign", "printf 'codesign' >> '" + log.string() +
                                     "'; for a; do printf ' %s' \"$a\" >> '" + log.string() +
                                     "'; done; echo >> '" + log.string() + "'");
        write_script("killall", "echo \"killall $*\" >> '" + log.string() + "'");
        target.install_dir = mac_install_dirs(home);
        target.codesign = tools / "codesign";
        target.killall = tools / "killall";
        // The executables inside get the stems of these names, so the VST3 shell holds
        // OrvaneShell-mac.
        for (const char* bundle :
             {"OrvaneShell.component", "OrvaneShell-mac.vst3", "OrvaneShell.clap"})
            make_shell(bundle, kShellBytes);
    }

    // A shell bundle in the shells folder with its usual layout, its own
    // resources and signature, and a link that is not copied.
    fs::path make_shell(const std::string& name, const std::string& exe_bytes) {
        const fs::path bundle = shells / name;
        // Clears an earlier shell of this name, so a test can swap in other executable bytes
        // without leftovers.
        fs::remove_all(bundle);
        const fs::path exe = bundle / "Contents/MacOS" / fs::path(name).stem();
        write_file(exe, exe_bytes);
        fs::permissions(exe, fs::perms(0755));
        write_file(bundle / "Contents/Resources/shell.txt", "the shell's own");
        write_file(bundle / "Contents/Info.plist", "<plist>the shell's own</plist>");
        write_file(bundle / "Contents/PkgInfo", "BNDL????");
        write_file(bundle / "Contents/_CodeSignature/CodeResources", "signature");
        // The target is relative to the link's own folder, so the link resolves to the PkgInfo
        // beside it.
        fs::create_symlink("PkgInfo", bundle / "Contents/link");
        return bundle;
    }

    // A tool that runs `script` with sh.
    fs::path write_script(const std::string& name, const std::string& script) {
        const fs::path path = tools / name;
        write_file(path, "#!/bin/sh\n" + script + "\n");
        // Without the execute bits the tool could not be started directly by its path.
        fs::permissions(path, fs::perms(0755));
        return path;
    }

    fs::path make_project(const std::string& folder, const std::string& json) {
        const fs::path project = projects / folder;
        write_file(project / "project.json", json);
        return project;
    }

    // One entry per line in the order the tools ran; empty when none did.
    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::istringstream text(bytes_of(log));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    fs::path folder(Format format) const { return target.install_dir(format); }

    // The order of these members matters: each path is built from temp, env needs home, and the
    // constructor body needs them all. Destruction runs in reverse, so env goes before temp.
    orvane::testing::TempFolder temp;
    fs::path home = fs::path(temp.path()) / "home";
    orvane_studio::testing::FolderEnv env{{{"HOME", home.string()}}};
    fs::path shells = fs::path(temp.path()) / "shell";
    fs::path tools = fs::path(temp.path()) / "tools";
    fs::path projects = fs::path(temp.path()) / "projects";
    fs::path log = fs::path(temp.path()) / "tools.log";
    InstallTarget target;
};

}  // namespace orvane_studio::export_::testing

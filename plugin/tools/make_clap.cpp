// orvane-make-clap: makes a single-file CLAP plug-in of a shell library and a
// project folder: the shell's bytes (without a payload it may carry already)
// followed by the project's files as the payload that the shell unpacks at
// init.
//
//   orvane-make-clap <shell library> <project folder> <output .clap>
//
// Files and folders whose names begin with "." or end with ".tmp" are left
// out, as from every project copy. The output is written through a temporary
// file and a rename.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "engine/project/file_read.h"
#include "engine/project/utf8_arguments.h"
#include "plugin/payload/payload_format.h"

namespace fs = std::filesystem;
using namespace orvane::plugin;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(orvane::utf8FromPath(path) + ": cannot open file");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<PayloadEntry> projectEntries(const fs::path& folder) {
    if (!fs::is_regular_file(folder / "project.json"))
        throw std::runtime_error(orvane::utf8FromPath(folder) + ": no project.json in this folder");
    std::error_code error;
    fs::path failedAt;
    std::vector<PayloadEntry> entries;
    for (PayloadFile& file : payloadFiles(folder, leftOutOfProjectCopy, error, failedAt))
        entries.push_back({std::move(file.name), readAll(file.path)});
    if (error) throw std::runtime_error(orvane::utf8FromPath(failedAt) + ": " + error.message());
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = orvane::utf8Arguments(argc, argv);
    if (args.size() != 4) {
        std::cerr << "usage: orvane-make-clap <shell library> <project folder> <output .clap>\n";
        return 2;
    }
    try {
        const fs::path output = orvane::pathFromUtf8(args[3]);
        std::string bytes(withoutPayload(readAll(orvane::pathFromUtf8(args[1]))));
        bytes += encodePayload(projectEntries(orvane::pathFromUtf8(args[2])));
        fs::path temp = output;
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out) throw std::runtime_error(orvane::utf8FromPath(temp) + ": cannot write file");
        }
        fs::permissions(temp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::rename(temp, output);
    } catch (const fs::filesystem_error& e) {
        std::cerr << "orvane-make-clap: " << orvane::utf8FromPath(e.path1()) << ": "
                  << e.code().message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "orvane-make-clap: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

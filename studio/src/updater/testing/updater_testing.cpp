/*
 * Makes the updater tests' inputs with real tools: keys and signatures by running the minisign
 * program, packages through libzip. Key and signature files are read back and handed out as the
 * base64 of their whole text, the form that the verifier's parsers take. A tool that cannot start
 * or does not exit with 0 throws, so a test ends there and does not go on with missing files.
 */
#include "studio/src/updater/testing/updater_testing.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <zip.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace orvane_studio::updater::testing {
namespace {

namespace fs = std::filesystem;

// Runs a program and waits for it to end. `arguments` needs at least two entries, since the
// failure text quotes the second, and the first must be a path because posix_spawn does not search
// PATH.
void run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // argv points into the strings themselves, so `arguments` must stay unchanged until the
    // program is started.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With empty input the tool cannot sit waiting for an answer on standard input; its error
    // output is left visible.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " " + arguments[1] + " failed");
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

KeyPair make_key(const fs::path& folder, const std::string& name) {
    KeyPair key{folder / (name + ".pub"), folder / (name + ".key"), {}};
    // -W makes a key without a password, so nothing is asked here or when signing; -f overwrites
    // key files already there.
    run({ORVANE_MINISIGN, "-G", "-W", "-f", "-p", key.public_file, "-s", key.secret_file});
    key.public_key = to_base64(read_file(key.public_file));
    return key;
}

std::string sign(const fs::path& file, const KeyPair& key, const std::string& comment,
                 bool legacy) {
    const fs::path signature = file.string() + ".minisig";
    std::vector<std::string> arguments{ORVANE_MINISIGN, "-S"};
    // -l asks for the legacy kind, which signs the file's bytes and not their hash.
    if (legacy) arguments.push_back("-l");
    for (const std::string& argument :
         {std::string("-s"), key.secret_file.string(), std::string("-t"), comment,
          std::string("-x"), signature.string(), std::string("-m"), file.string()})
        arguments.push_back(argument);
    run(arguments);
    return to_base64(read_file(signature));
}

std::string to_base64(const std::string& bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a closing NUL, which is dropped here: 3 bytes need 5 characters of
    // room and leave 4.
    text.resize(text.size() - 1);
    return text;
}

std::string from_base64(const std::string& text) {
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    // Without an end pointer libsodium fails on leftover characters, line ends included, so a line
    // must be passed without its "\n".
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        throw std::runtime_error("not base64");
    bytes.resize(length);
    return bytes;
}

void write_zip(const fs::path& zip, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot make " + zip.string());
    for (const ZipEntry& entry : entries) {
        zip_int64_t index;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The source refers to the entry's content without copying it, and libzip reads it in
            // zip_close, so `entries` must live until then.
            zip_source_t* source =
                zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0) throw std::runtime_error("cannot add " + entry.name);
        // Unix modes sit in the upper 16 bits of the attributes: 0100755, a regular executable
        // file, is 0x81ED and becomes 0x81ED0000.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(entry.mode) << 16);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + zip.string());
}

}  // namespace orvane_studio::updater::testing

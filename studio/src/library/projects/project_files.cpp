/*
 * Reads, parses and writes the files of a project, turning system errors and parser exceptions
 * into error texts. Reading is layered: read_bytes does the file work, read_text adds the UTF-8
 * check and read_json hands the bytes to the strict parser. There are two ways to write:
 * write_file fills the target in place, while write_atomic goes through a temporary file.
 */
#include "studio/src/library/projects/project_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/project/file_read.h"
#include "engine/project/project.h"
#include "engine/project/utf8_text.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/replace_file.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::library {
namespace {

// read_source_file compares error texts with this wording and with the opening "the file " of the
// next one, so a change here must be made there too.
const char kNotARegularFile[] = "not a regular file";
const char kTooLarge[] = "the file is larger than 1 GiB";

// A file descriptor closed when it goes.
class Descriptor {
public:
    // Takes over `fd`. A negative one from a failed open is accepted, so the caller can test get()
    // afterwards; the destructor then closes nothing.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now; the system's text when closing reports a failure.
    Failure close() {
        const int fd = fd_;
        // Cleared before closing, so the destructor does not close the same number again, even
        // when this close reports a failure.
        fd_ = -1;
        if (::close(fd) != 0) return system_error_text(errno);
        return std::nullopt;
    }

private:
    int fd_;
};

// One write may take fewer bytes than offered, so the written part is cut off the front and the
// rest offered again. Empty input writes nothing and succeeds.
Failure write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal came before anything was written: the same bytes are tried again.
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return std::nullopt;
}

}  // namespace

Result<std::string> read_bytes(const std::filesystem::path& file) {
    if (auto nul = nul_path_error(file)) return Result<std::string>::failed(*nul);
    // Without O_NONBLOCK a named pipe in the file's place would hold the caller
    // until some process writes to it.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return Result<std::string>::failed(system_error_text(errno));
    // A pipe or a device in the file's place has no content to read: refused,
    // like a file beyond what any project file may be.
    struct stat status {};
    // Asked of the open descriptor, not of the path, so the file checked is the file read even if
    // the name is given to another one meanwhile.
    if (::fstat(fd.get(), &status) != 0)
        return Result<std::string>::failed(system_error_text(errno));
    // Opening a folder for reading succeeds, so it has to be refused here.
    if (S_ISDIR(status.st_mode)) return Result<std::string>::failed(system_error_text(EISDIR));
    if (!S_ISREG(status.st_mode)) return Result<std::string>::failed(kNotARegularFile);
    if (static_cast<std::uint64_t>(status.st_size) > orvane::kMaxFileBytes)
        return Result<std::string>::failed(kTooLarge);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Result<std::string>::failed(system_error_text(errno));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
        // Checked again because the file can grow after fstat; the text passes the limit by at
        // most one buffer before the read is given up.
        if (text.size() > orvane::kMaxFileBytes) return Result<std::string>::failed(kTooLarge);
    }
    return text;
}

Failure write_file(const std::filesystem::path& file, std::string_view bytes) {
    if (auto nul = nul_path_error(file)) return nul;
    Descriptor fd(::open(file.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0) return system_error_text(errno);
    if (auto failed = write_all(fd.get(), bytes)) return failed;
    // Closed by hand because some file systems report a failed write only at close, and the
    // destructor would drop that error.
    return fd.close();
}

Result<std::string> read_text(const std::filesystem::path& file) {
    Result<std::string> text = read_bytes(file);
    if (text.ok() && !orvane::isValidUtf8(text.value()))
        return Result<std::string>::failed("the file is not UTF-8 text");
    return text;
}

Result<std::string> read_project(const std::filesystem::path& dir) {
    return read_text(dir / "project.json");
}

Result<Json> parse_strict_json(std::string_view text) {
    try {
        return orvane::parseJsonText(text, false);
    } catch (const orvane::JsonTextError& e) {
        return Result<Json>::failed(e.what());
    }
}

// Each level's type is checked before it is used, so odd projects give the fallback instead of an
// exception: {"product": {"name": 42}} and {"product": []} both do.
std::string product_string(const Json& project, const char* key, const char* fallback) {
    if (!project.is_object()) return fallback;
    auto product = project.find("product");
    if (product == project.end() || !product->is_object()) return fallback;
    auto value = product->find(key);
    return value != product->end() && value->is_string() ? value->get<std::string>() : fallback;
}

Result<Json> read_json(const std::filesystem::path& file) {
    // The parser refuses what is not UTF-8 on its own, in the same one pass.
    Result<std::string> text = read_bytes(file);
    if (!text.ok()) return Result<Json>::failed(text.error());
    return parse_strict_json(text.value());
}

Result<std::string> pretty_json(const Json& value) {
    try {
        // dump throws when a string in the value is not UTF-8.
        return value.dump(2);
    } catch (const Json::exception& e) {
        return Result<std::string>::failed(e.what());
    }
}

Failure write_atomic(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path temporary = target;
    temporary.replace_extension("tmp");
    return replace_file(target, temporary, bytes);
}

}  // namespace orvane_studio::library

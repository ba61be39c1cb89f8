#include "studio/src/library/projects/project_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/project/project.h"
#include "engine/project/utf8_text.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"

namespace orvane_studio::library {
namespace {

// A file descriptor closed when it goes.
class Descriptor {
public:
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
        fd_ = -1;
        if (::close(fd) != 0) return system_error_text(errno);
        return std::nullopt;
    }

private:
    int fd_;
};

Failure write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return std::nullopt;
}

Failure sync_folder(const std::filesystem::path& folder) {
    Descriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return system_error_text(errno);
    if (::fsync(dir.get()) != 0) return system_error_text(errno);
    return std::nullopt;
}

}  // namespace

Result<std::string> read_bytes(const std::filesystem::path& file) {
    if (auto nul = nul_path_error(file)) return Result<std::string>::failed(*nul);
    // Without O_NONBLOCK a named pipe in the file's place would hold the caller
    // until some process writes to it; so it reads as an empty file.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return Result<std::string>::failed(system_error_text(errno));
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
    }
    return text;
}

Failure write_file(const std::filesystem::path& file, std::string_view bytes) {
    if (auto nul = nul_path_error(file)) return nul;
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return system_error_text(errno);
    if (auto failed = write_all(fd.get(), bytes)) return failed;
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
        return value.dump(2);
    } catch (const Json::exception& e) {
        return Result<std::string>::failed(e.what());
    }
}

Failure write_atomic(const std::filesystem::path& target, std::string_view bytes) {
    if (auto nul = nul_path_error(target)) return nul;
    std::filesystem::path temporary = target;
    temporary.replace_extension("tmp");
    {
        Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (fd.get() < 0) return system_error_text(errno);
        if (auto failed = write_all(fd.get(), bytes)) return failed;
        if (::fsync(fd.get()) != 0) return system_error_text(errno);
        if (auto failed = fd.close()) return failed;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) return system_error_text(errno);
    return sync_folder(target.parent_path());
}

}  // namespace orvane_studio::library

#include "studio/src/updater/linux_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "studio/src/folders/system_error.h"
#include "studio/src/remote/fd.h"
#include "studio/src/updater/error.h"

namespace orvane_studio::updater {
namespace {

namespace fs = std::filesystem;

constexpr const char* step = "update install: ";

[[noreturn]] void fail(const std::string& what) { throw Error(step + what); }

[[noreturn]] void fail_system(const std::string& what, int number) {
    fail(what + ": " + system_error_text(number));
}

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A folder made by mkdtemp, removed with its contents unless kept.
class MadeFolder {
public:
    explicit MadeFolder(const fs::path& pattern) {
        std::string name = pattern.string();
        if (!mkdtemp(name.data())) fail_system("cannot make a folder beside the install", errno);
        path_ = name;
    }
    ~MadeFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;

    const fs::path& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    fs::path path_;
};

// Whether `name` is a plain relative path: no leading "/", no "\", and no
// empty, "." or ".." part (a folder entry ends with one "/").
bool plain_name(std::string name) {
    if (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// Makes the folders of `relative` below `root`, one part at a time; none of
// them can be a link, as the unpacking makes none.
void make_folders(const fs::path& root, const fs::path& relative) {
    fs::path folder = root;
    for (const fs::path& part : relative) {
        folder /= part;
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            fail_system("cannot make " + relative.string(), errno);
    }
}

void write_entry(zip_t* archive, zip_uint64_t index, const fs::path& target, mode_t mode,
                 const std::string& name, zip_uint64_t declared) {
    std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) fail("cannot read " + name + " in the package: " + zip_strerror(archive));
    const remote::Fd out(
        open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out) fail_system("cannot write " + name, errno);
    std::vector<char> piece(1 << 16);
    while (true) {
        const zip_int64_t n = zip_fread(entry.get(), piece.data(), piece.size());
        if (n < 0)
            fail("cannot read " + name + " in the package: " + zip_file_strerror(entry.get()));
        if (n == 0) break;
        // Never more than the entry declared, which the budget counted.
        if (static_cast<zip_uint64_t>(n) > declared)
            fail("the package's " + name + " is larger than it says");
        declared -= static_cast<zip_uint64_t>(n);
        const char* data = piece.data();
        auto left = static_cast<std::size_t>(n);
        while (left > 0) {
            const ssize_t written = write(out.get(), data, left);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) fail_system("cannot write " + name, errno);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    // The mode as the package gives it, whatever the umask made of it.
    if (fchmod(out.get(), mode) != 0) fail_system("cannot write " + name, errno);
}

// The size entry `index` declares, unpacked.
zip_uint64_t declared_size(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        fail("the package cannot be read: " + std::string(zip_strerror(archive)));
    return stat.size;
}

// Unpacks every entry of the zip at `package` into `root`, once the sizes its
// entries declare add up to no more than `budget`.
void unpack(const fs::path& package, const fs::path& root, std::uint64_t budget) {
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(package.c_str(), ZIP_RDONLY, &code));
    if (!archive) fail("the package is not a zip archive");
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t size = declared_size(archive.get(), static_cast<zip_uint64_t>(i));
        if (size > budget - total)
            fail("the package unpacks to more than " + std::to_string(budget >> 20) + " MiB");
        total += size;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (!raw) fail("the package cannot be read: " + std::string(zip_strerror(archive.get())));
        const std::string name = raw;
        if (!plain_name(name)) fail("the package holds a name outside its folder: " + name);

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes);
        mode_t mode = 0;
        if (system == ZIP_OPSYS_UNIX) mode = static_cast<mode_t>(attributes >> 16);
        const mode_t type = mode & S_IFMT;
        const bool folder = name.back() == '/';
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            fail("the package holds a link or a special file: " + name);
        if ((type == S_IFDIR) != folder && type != 0)
            fail("the package holds a link or a special file: " + name);

        const fs::path relative(folder ? name.substr(0, name.size() - 1) : name);
        if (folder) {
            make_folders(root, relative);
            continue;
        }
        make_folders(root, relative.parent_path());
        const mode_t permissions = (mode & 0777) ? (mode & 0755) : 0644;
        write_entry(archive.get(), index, root / relative, permissions, name,
                    declared_size(archive.get(), index));
    }
}

// The text of the package's top-level "version" file, without its line end.
std::string package_version(const fs::path& root) {
    const remote::Fd in(open((root / "version").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in) fail("the package has no version file");
    char text[128];
    ssize_t n;
    do {
        n = read(in.get(), text, sizeof text);
    } while (n < 0 && errno == EINTR);
    if (n < 0) fail_system("cannot read the package's version file", errno);
    std::string version(text, static_cast<std::size_t>(n));
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r'))
        version.pop_back();
    return version;
}

}  // namespace

LinuxInstaller::LinuxInstaller(fs::path executable, std::uint64_t unpack_budget)
    : executable_(std::move(executable)), unpack_budget_(unpack_budget) {}

void LinuxInstaller::install(const fs::path& package, const Update& update) {
    const fs::path folder = executable_.parent_path();
    const fs::path parent = folder.parent_path();
    const std::string name = folder.filename().string();
    struct stat old_folder {};
    if (stat(folder.c_str(), &old_folder) != 0)
        fail_system("cannot read " + folder.string(), errno);

    MadeFolder fresh(parent / ("." + name + ".new-XXXXXX"));
    unpack(package, fresh.path(), unpack_budget_);
    if (const std::string found = package_version(fresh.path()); found != update.version)
        fail("the package holds version \"" + found + "\", not " + update.version);
    struct stat program {};
    if (lstat((fresh.path() / executable_.filename()).c_str(), &program) != 0 ||
        !S_ISREG(program.st_mode))
        fail("the package has no " + executable_.filename().string());
    if (chmod(fresh.path().c_str(), old_folder.st_mode & 07777) != 0)
        fail_system("cannot prepare the new folder", errno);

    // The old folder goes aside (onto an empty folder of our own), the new one
    // takes its name; when that fails the old one comes back.
    MadeFolder aside(parent / ("." + name + ".old-XXXXXX"));
    if (rename(folder.c_str(), aside.path().c_str()) != 0)
        fail_system("cannot move the old install aside", errno);
    if (rename(fresh.path().c_str(), folder.c_str()) != 0) {
        const int number = errno;
        // Whatever happens, the old install is never removed here.
        rename(aside.path().c_str(), folder.c_str());
        aside.keep();
        fail_system("cannot move the new install in", number);
    }
    fresh.keep();
}

void ExecRestarter::restart(const fs::path& executable, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(executable.c_str()));
    argv.push_back(nullptr);
    // The new studio starts as a fresh launch would: no descriptor of this
    // one (a socket, a lock, a connection) reaches it. Should execv fail,
    // this process keeps them.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            const int fd = std::atoi(entry.path().filename().c_str());
            if (fd > 2) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
        }
    }
    execv(executable.c_str(), argv.data());
    throw Error("update restart: cannot start " + executable.string() + ": " +
                system_error_text(errno));
}

}  // namespace orvane_studio::updater

// The live link's folder walk through open folder descriptors: each folder is
// opened relative to its parent and each status read resolves one name in an
// open folder, not a whole path, so the cost per file stays flat however deep
// the project lies. POSIX calls only.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "plugin/live/folder_walk.h"

namespace orvane::plugin {

namespace {

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, CloseFolder>;

// A folder opened as the standard library's directory iterator opens one:
// following a link for the walk's root, never for a sub-folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The file time of a status, as std::filesystem::last_write_time gives it;
// false for a time that the file clock cannot hold.
bool fileTime(const struct stat& status, FileTimes::Time& time) {
    using namespace std::chrono;
    using Time = FileTimes::Time;
    const auto since = file_clock::from_sys(sys_seconds(seconds(status.st_mtim.tv_sec)));
    const auto limit = duration_cast<seconds>(Time::duration::max()) - seconds(1);
    if (since.time_since_epoch() >= limit || since.time_since_epoch() <= -limit) return false;
    time = Time(duration_cast<Time::duration>(since.time_since_epoch()) +
                nanoseconds(status.st_mtim.tv_nsec));
    return true;
}

class Walk {
public:
    Walk(const std::string& root, std::size_t maxEntries, FileTimes::Builder& files)
        : path_(root), maxEntries_(maxEntries), files_(files) {
        if (path_.back() != '/') path_.push_back('/');
    }

    // Walks the open folder (closing it) whose path, ending in "/", is in
    // path_. False when the walk must end: an error, or the limit reached.
    bool folder(int descriptor) {
        const Folder folder(::fdopendir(descriptor));
        if (!folder) {
            ::close(descriptor);
            return false;
        }
        const int at = ::dirfd(folder.get());
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(folder.get());
            if (!entry) return errno == 0;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (++entries_ > maxEntries_) return false;
            if (name[0] == '.') continue;  // hidden: neither recorded nor entered
            unsigned char type = entry->d_type;
            struct stat status;
            if (type == DT_UNKNOWN) {
                if (::fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT) continue;  // gone since it was listed
                    return false;
                }
                type = S_ISDIR(status.st_mode)   ? DT_DIR
                       : S_ISLNK(status.st_mode) ? DT_LNK
                       : S_ISREG(status.st_mode) ? DT_REG
                                                 : DT_UNKNOWN;
            }
            const std::size_t base = path_.size();
            path_.append(name);
            bool go = true;
            if (type == DT_DIR) {
                go = subfolder(at, name);
            } else if (type == DT_REG || type == DT_LNK) {
                // A link counts as the regular file it leads to, with its time.
                FileTimes::Time time;
                if (::fstatat(at, name, &status, 0) == 0 && S_ISREG(status.st_mode) &&
                    fileTime(status, time))
                    files_.add(path_, time);
            }
            path_.resize(base);
            if (!go) return false;
        }
    }

private:
    // One level of recursion per folder: each folder is an entry, so the
    // entry limit bounds the depth (frames of a few hundred bytes), as the
    // descriptors each open level holds do.
    bool subfolder(int at, const char* name) {
        const int descriptor = ::openat(at, name, kFolderFlags | O_NOFOLLOW);
        if (descriptor < 0) return errno == EACCES;  // one it may not read is passed over
        path_.push_back('/');
        return folder(descriptor);
    }

    std::string path_;
    std::size_t maxEntries_;
    std::size_t entries_ = 0;
    FileTimes::Builder& files_;
};

}  // namespace

void walkFolder(const std::string& folder, std::size_t maxEntries, FileTimes::Builder& files) {
    if (folder.empty()) return;
    try {
        const int descriptor = ::open(folder.c_str(), kFolderFlags);
        if (descriptor < 0) return;
        Walk(folder, maxEntries, files).folder(descriptor);
    } catch (...) {
        // Out of memory part-way: the walk keeps what it saw.
    }
}

}  // namespace orvane::plugin

// The private-profile INI functions on POSIX systems: the file's text through ProfileFile, and
// the file replaced whole by a new one written beside it, so that a crash in the middle of a
// write leaves either the old file or the new one, never a part.
#include "Platform.h"
#include "posix/ProfileEncoding.h"
#include "posix/ProfileFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

namespace platform {

namespace {

// Two plug-in instances closing at once each read, change and replace the file: one at a time,
// or the second would write back the text without the first one's keys. Within the process a
// mutex; across processes (two hosts, or a host that runs each plug-in in a process of its own)
// an exclusive lock on the file's folder, which stays the same object while the file itself is
// replaced through a rename. Where the folder cannot be opened the write fails anyway.
std::mutex profileMutex;

class FolderLock {
public:
    explicit FolderLock(const std::string& file)
    {
        std::string::size_type slash = file.rfind('/');
        std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
        fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FolderLock()
    {
        if (fd >= 0)
            close(fd); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd;
};

// A file whose owner may not write it is read-only, as the Windows read-only attribute makes
// it: left alone, even by a user (root) whom the system would let write.
bool readOnly(const std::string& path, mode_t mode)
{
    return (mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0;
}

enum class Load { Missing, Loaded, Refused };

Load loadText(const char* path, std::string* text, mode_t* mode)
{
    text->clear();
    // Non-blocking, so that a FIFO in place of the file is refused instead of waiting forever.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Load::Missing : Load::Refused;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<unsigned long long>(info.st_size) > ProfileFile::kMaxSize) {
        close(fd);
        return Load::Refused;
    }
    *mode = info.st_mode & 07777;
    // Read what is there, a piece at a time: most files are a few lines long. Reading past the
    // limit tells a file that grew beyond it since fstat.
    char piece[16384];
    for (;;) {
        ssize_t n = read(fd, piece, sizeof(piece));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return Load::Refused;
        }
        if (n == 0)
            break;
        text->append(piece, static_cast<std::size_t>(n));
        if (text->size() > ProfileFile::kMaxSize) {
            close(fd);
            return Load::Refused;
        }
    }
    close(fd);
    return Load::Loaded;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes text to a new file beside path and renames it over path. keepMode is the old file's
// mode; a new file gets the usual mode for new files (0666 less the umask).
bool replaceFile(const std::string& path, const std::string& text, bool keepMode, mode_t mode)
{
    static std::atomic<unsigned> serial(0);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = path + ".~" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = (!keepMode || fchmod(fd, mode) == 0) && writeAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0) {
        // The rename itself reaches the disk with the folder.
        std::string::size_type slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }
    unlink(temp.c_str());
    return false;
}

} // namespace

int getProfileInt(const char* section, const char* key, int defaultValue, const char* path)
{
    if (section == nullptr || key == nullptr || path == nullptr)
        return defaultValue;
    std::lock_guard<std::mutex> lock(profileMutex);
    std::string text;
    mode_t mode = 0;
    if (loadText(path, &text, &mode) != Load::Loaded)
        return defaultValue;
    ProfileEncoding::decode(&text);
    return ProfileFile(std::move(text)).getInt(section, key, defaultValue);
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* path)
{
    // Deleting keys and sections (null value or key on Windows) is not something this system does.
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr || path[0] == 0)
        return false;
    std::lock_guard<std::mutex> lock(profileMutex);
    // Through a symbolic link to its file, so that the link stays a link.
    std::string target = path;
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr)
        target = resolved;
    FolderLock folderLock(target);
    std::string text;
    mode_t mode = 0;
    Load load = loadText(target.c_str(), &text, &mode);
    if (load == Load::Refused)
        return false;
    const ProfileEncoding::Kind encoding = ProfileEncoding::decode(&text);
    ProfileFile file(std::move(text));
    switch (file.setString(section, key, value)) {
    case ProfileFile::Edit::Refused:
        return false;
    case ProfileFile::Edit::Unchanged:
        return true;
    case ProfileFile::Edit::Changed:
        break;
    }
    if (load == Load::Loaded && readOnly(target, mode))
        return false;
    return replaceFile(target, ProfileEncoding::encode(file.text(), encoding), load == Load::Loaded, mode);
}

} // namespace platform

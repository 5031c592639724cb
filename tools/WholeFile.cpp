#include "tools/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regtool {

namespace {

// The platform's own bound on the links one path may pass through.
constexpr int kMaxLinks = 40;
// How many names a new file beside the target tries before giving up: each
// is taken only when no file has it, and another export may hold one.
constexpr int kMaxTemporaryNames = 100;

FileWriteError errorFromErrno() { return FileWriteError(std::strerror(errno)); }

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool underProc(const std::string& path) { return path.rfind("/proc/", 0) == 0; }

class PosixFileSystem final : public FileSystem {
public:
    int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
    int openat(int folder, const char* name, int flags, mode_t mode) override
    {
        return ::openat(folder, name, flags, mode);
    }
    int fstatat(int folder, const char* name, struct stat* st, int flags) override
    {
        return ::fstatat(folder, name, st, flags);
    }
    ssize_t write(int fd, const void* bytes, size_t size) override { return ::write(fd, bytes, size); }
    int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int fsync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int renameat(int fromFolder, const char* from, int toFolder, const char* to) override
    {
        return ::renameat(fromFolder, from, toFolder, to);
    }
    int unlinkat(int folder, const char* name, int flags) override { return ::unlinkat(folder, name, flags); }
};

// Writes all of the bytes, through short writes and signals.
bool writeAll(FileSystem& fs, int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = fs.write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        // A write that takes nothing would take nothing again.
        if (wrote == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void writeThrough(FileSystem& fs, const std::string& path, const std::string& bytes)
{
    const int fd = fs.open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0)
        throw errorFromErrno();
    if (!writeAll(fs, fd, bytes)) {
        const FileWriteError error = errorFromErrno();
        fs.close(fd);
        throw error;
    }
    if (fs.close(fd) != 0 && errno != EINTR)
        throw errorFromErrno();
}

// The target's folder, open while one file is written into it.
class OpenFolder {
public:
    OpenFolder(FileSystem& fs, const std::string& path) : fs_(fs)
    {
        fd_ = fs.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd_ < 0)
            throw errorFromErrno();
    }
    ~OpenFolder() { fs_.close(fd_); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int fd() const { return fd_; }

private:
    FileSystem& fs_;
    int fd_ = -1;
};

// Every call names the files through one descriptor of the folder, never
// by its path again: another process may rename the folder away and put
// another, or a link to one, in its place between any two calls, and the
// new file must still be renamed, or removed, in the folder it was made in,
// and that folder be the one flushed.
void replace(FileSystem& fs, const FileTarget& target, const std::string& bytes)
{
    const std::string folderPath = folderOf(target.path);
    const std::string name = nameOf(target.path);
    const OpenFolder folder(fs, folderPath);
    // Looked at again through the folder, as the file may have come or gone
    // since its path was resolved; a link put there since is not followed.
    struct stat old {};
    bool exists = false;
    if (fs.fstatat(folder.fd(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0)
        exists = S_ISREG(old.st_mode);
    else if (errno != ENOENT)
        throw errorFromErrno();
    const std::string stem = "." + name + "." + std::to_string(::getpid()) + "-";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = stem + std::to_string(attempt) + ".tmp";
        // The umask applies to 0666 as it would to any new file.
        fd = fs.openat(folder.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EACCES && exists)
            throw FileWriteError("the folder \"" + folderPath +
                                 "\" does not let a new file be made in it, which replacing the file safely needs; "
                                 "export to a file in a folder you may write to");
        if (fd < 0 && (errno != EEXIST || attempt + 1 == kMaxTemporaryNames))
            throw errorFromErrno();
    }
    const auto fail = [&]() {
        const FileWriteError error = errorFromErrno();
        if (fd >= 0)
            fs.close(fd);
        fs.unlinkat(folder.fd(), temporary.c_str(), 0);
        return error;
    };
    if (exists) {
        // The owner may not be ours to give (only root may), and the file is
        // then ours: that is no reason to keep the old content.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int owned = fs.fchown(fd, old.st_uid, old.st_gid);
        }
        if (fs.fchmod(fd, old.st_mode & 07777) != 0)
            throw fail();
    }
    // The content must be on the disk before the name points at it, or a
    // crash soon after the rename may leave an empty file in the old's place.
    if (!writeAll(fs, fd, bytes) || fs.fsync(fd) != 0)
        throw fail();
    const int closed = fs.close(fd);
    fd = -1;
    if (closed != 0 || fs.renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0)
        throw fail();
    // The rename is kept across a crash only once the folder is on the disk.
    // Some file systems cannot flush a folder; their renames are as safe as
    // they make them.
    if (fs.fsync(folder.fd()) != 0 && errno != EINVAL)
        throw FileWriteError(std::strerror(errno), true);
}

}  // namespace

FileTarget resolveTarget(const std::string& path)
{
    std::string at = path;
    for (int links = 0;; ++links) {
        if (underProc(at))
            return {at, FileTarget::Kind::WriteThrough};
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return {at, FileTarget::Kind::Missing};
            throw errorFromErrno();
        }
        if (!S_ISLNK(st.st_mode))
            return {at, S_ISREG(st.st_mode) ? FileTarget::Kind::Regular : FileTarget::Kind::WriteThrough};
        if (links == kMaxLinks) {
            errno = ELOOP;
            throw errorFromErrno();
        }
        // One byte more than the link's size, to see that it was read whole:
        // a link may be replaced by a longer one while it is read.
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t length = ::readlink(at.c_str(), link.data(), link.size());
            if (length < 0)
                throw errorFromErrno();
            if (static_cast<std::size_t>(length) < link.size()) {
                link.resize(static_cast<std::size_t>(length));
                break;
            }
            link.resize(2 * link.size());
        }
        at = link[0] == '/' ? link : folderOf(at) + "/" + link;
    }
}

bool sameFile(const FileTarget& a, const FileTarget& b)
{
    const auto same = [](const std::string& x, const std::string& y) {
        struct stat first {};
        struct stat second {};
        return ::stat(x.c_str(), &first) == 0 && ::stat(y.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino;
    };
    if (a.kind != FileTarget::Kind::Missing && b.kind != FileTarget::Kind::Missing)
        return same(a.path, b.path);
    return nameOf(a.path) == nameOf(b.path) && same(folderOf(a.path), folderOf(b.path));
}

FileSystem& posixFileSystem()
{
    static PosixFileSystem calls;
    return calls;
}

void writeWholeFile(const FileTarget& target, const std::string& bytes)
{
    writeWholeFile(target, bytes, posixFileSystem());
}

void writeWholeFile(const FileTarget& target, const std::string& bytes, FileSystem& fileSystem)
{
    if (target.kind == FileTarget::Kind::WriteThrough)
        writeThrough(fileSystem, target.path, bytes);
    else
        replace(fileSystem, target, bytes);
}

}  // namespace regtool

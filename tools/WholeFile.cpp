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

// Writes all of the bytes, through short writes and signals.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void writeThrough(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw errorFromErrno();
    if (!writeAll(fd, bytes)) {
        const FileWriteError error = errorFromErrno();
        ::close(fd);
        throw error;
    }
    if (::close(fd) != 0 && errno != EINTR)
        throw errorFromErrno();
}

void replace(const FileTarget& target, const std::string& bytes)
{
    struct stat old {};
    const bool exists = target.kind == FileTarget::Kind::Regular && ::stat(target.path.c_str(), &old) == 0;
    const std::string folder = folderOf(target.path);
    const std::string stem = folder + "/." + nameOf(target.path) + "." + std::to_string(::getpid()) + "-";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = stem + std::to_string(attempt) + ".tmp";
        // The umask applies to 0666 as it would to any new file.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && (errno != EEXIST || attempt + 1 == kMaxTemporaryNames))
            throw errorFromErrno();
    }
    const auto fail = [&]() {
        const FileWriteError error = errorFromErrno();
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    };
    if (exists) {
        // The owner may not be ours to give (only root may), and the file is
        // then ours: that is no reason to keep the old content.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            throw fail();
    }
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        throw fail();
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || ::rename(temporary.c_str(), target.path.c_str()) != 0)
        throw fail();
    // The rename is kept across a crash only once the folder is on the disk.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        throw errorFromErrno();
    const int synced = ::fsync(dir);
    const int syncError = errno;
    ::close(dir);
    // Some file systems cannot flush a folder; their renames are as safe as
    // they make them.
    if (synced != 0 && syncError != EINVAL) {
        errno = syncError;
        throw errorFromErrno();
    }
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

void writeWholeFile(const FileTarget& target, const std::string& bytes)
{
    if (target.kind == FileTarget::Kind::WriteThrough)
        writeThrough(target.path, bytes);
    else
        replace(target, bytes);
}

}  // namespace regtool

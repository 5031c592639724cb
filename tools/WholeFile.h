#pragma once

// Writing a file so that a failure halfway never leaves a part of it where
// the old file was: a full disk, a file size limit or a killed process
// leaves the old content, and a reader finds either that or the new one,
// whole.

#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace regtool {

// Why a file could not be written, as a reason for a message ("No space
// left on device").
class FileWriteError : public std::runtime_error {
public:
    explicit FileWriteError(const std::string& reason, bool replaced = false)
        : std::runtime_error(reason), replaced_(replaced)
    {}

    // Whether the new content took the old one's place all the same: the
    // folder could not be flushed after the rename, so a crash may yet bring
    // the old file back.
    bool replaced() const { return replaced_; }

private:
    bool replaced_;
};

// Where a write to a path lands. Symbolic links are followed to the file
// they name, so that replacing it keeps the link; a path under /proc names
// an open file of a process (/dev/stdout leads there), which has no folder
// to make a new file in, and is written through as it is.
struct FileTarget {
    enum class Kind {
        Missing,      // a new regular file is made there
        Regular,      // an existing regular file, replaced whole
        WriteThrough  // a device, a pipe, a folder or an open file: written to directly
    };
    std::string path;  // the file itself, past every link
    Kind kind = Kind::Missing;
};

// Follows the links of `path`. Raises FileWriteError when a link cannot be
// read or the links lead round.
FileTarget resolveTarget(const std::string& path);

// Whether two targets are one file, or, where either is missing, would be:
// the same name in the same folder. A hard link is the same file too.
bool sameFile(const FileTarget& a, const FileTarget& b);

// The file system calls the writer makes, each as its POSIX namesake: it
// returns what that returns and leaves its errno. A test puts its own in
// between, to see the order of the calls and to make any one of them fail.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual int openat(int folder, const char* name, int flags, mode_t mode) = 0;
    virtual int fstatat(int folder, const char* name, struct stat* st, int flags) = 0;
    virtual ssize_t write(int fd, const void* bytes, size_t size) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int renameat(int fromFolder, const char* from, int toFolder, const char* to) = 0;
    virtual int unlinkat(int folder, const char* name, int flags) = 0;
};

// The system's own calls.
FileSystem& posixFileSystem();

// Makes `bytes` the whole content of the target file. A regular file, or
// a new one, is written as a new file beside it (made exclusively, with the
// mode a new file gets under the umask, or the old file's mode and owner),
// flushed to the disk, renamed over the old one and its folder flushed; on
// any failure the new file is removed and the old one is as it was, except
// where the flush of the folder after the rename fails (the error says it
// replaced the file). The folder is opened once and every step goes through
// it, so that a folder renamed away or replaced meanwhile leaves no new file
// behind in either. A folder that lets no new file be made in it is refused
// with a reason that says so, though the file itself may be writable: writing
// it in place would give up the whole-or-nothing promise. Any other target is
// opened and written to directly. Raises FileWriteError.
void writeWholeFile(const FileTarget& target, const std::string& bytes);
void writeWholeFile(const FileTarget& target, const std::string& bytes, FileSystem& fileSystem);

}  // namespace regtool

#pragma once

// Writing a file so that a failure halfway never leaves a part of it where
// the old file was: a full disk, a file size limit or a killed process
// leaves the old content, and a reader finds either that or the new one,
// whole.

#include <stdexcept>
#include <string>

namespace regtool {

// Why a file could not be written, as a reason for a message ("No space
// left on device").
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

// Makes `bytes` the whole content of the target file. A regular file, or
// a new one, is written as a new file beside it (made exclusively, with the
// mode a new file gets under the umask, or the old file's mode and owner),
// flushed to the disk, renamed over the old one and its folder flushed; on
// any failure the new file is removed and the old one is as it was. Any
// other target is opened and written to directly. Raises FileWriteError.
void writeWholeFile(const FileTarget& target, const std::string& bytes);

}  // namespace regtool
